#include "app/drive_keyboard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace torvane {
namespace {

// The member of DriveKeys a key drives, if any.
bool DriveKeys::*KeyRole(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_W:
        return &DriveKeys::forward;
    case Qt::Key_Down:
    case Qt::Key_S:
        return &DriveKeys::back;
    case Qt::Key_Left:
    case Qt::Key_A:
        return &DriveKeys::left;
    case Qt::Key_Right:
    case Qt::Key_D:
        return &DriveKeys::right;
    default:
        return nullptr;
    }
}

} // namespace

DriveKeyboard::DriveKeyboard(QWidget& window,
                             std::function<void(const DriveKeys&, bool fine)> changed)
    : QObject(&window), window_(window), changed_(std::move(changed)) {
    qApp->installEventFilter(this);
    pendingRelease_.setSingleShot(true);
    pendingRelease_.setTimerType(Qt::PreciseTimer);
    pendingRelease_.callOnTimeout(this, &DriveKeyboard::ConfirmDueReleases);
    // The focus going into a field is letting go: from then on the keys type.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (TakesTyping(now))
            ReleaseAll();
    });
}

DriveKeyboard::~DriveKeyboard() {
    qApp->removeEventFilter(this);
}

void DriveKeyboard::SetActive(bool on) {
    active_ = on;
    if (!on)
        ReleaseAll();
}

void DriveKeyboard::ReleaseAll() {
    pendingRelease_.stop();
    pending_.clear();
    if (!held_.Any() && !fine_)
        return;
    held_ = {};
    fine_ = false;
    Notify();
}

bool DriveKeyboard::TakesTyping(const QWidget* widget) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return !edit->isReadOnly();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget))
        return !rich->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

bool DriveKeyboard::MeantForWindow(const QObject* receiver) const {
    if (const auto* widget = qobject_cast<const QWidget*>(receiver))
        return widget->window() == &window_;
    return false;
}

bool DriveKeyboard::Drives() const {
    return active_ && window_.isActiveWindow() && !TakesTyping(QApplication::focusWidget());
}

// True when the key is taken here.
bool DriveKeyboard::HandleKey(const QObject* watched, const QKeyEvent& key) {
    const bool press = key.type() == QEvent::KeyPress;
    // A press drives only in the window; a release lets go wherever it lands.
    if (press && !MeantForWindow(watched))
        return false;
    if (!press && !qobject_cast<const QWidget*>(watched))
        return false; // seen again at the widget it is meant for
    if (key.key() == Qt::Key_Shift) {
        if (!key.isAutoRepeat() && fine_ != press && (!press || Drives())) {
            fine_ = press;
            if (held_.Any())
                Notify();
        }
        return false;
    }
    bool DriveKeys::*role = KeyRole(key.key());
    if (!role)
        return false;
    if (!press) {
        if (key.isAutoRepeat() || !(held_.*role))
            return MeantForWindow(watched) && Drives();
        if (key.timestamp() != 0) {
            // Counted once the grace has passed without the press of a repeat pair.
            std::erase_if(pending_, [role](const PendingRelease& p) { return p.role == role; });
            // Keys let go in one burst count in one change: a single stop, no set-point for
            // the key that happened to be released last.
            const auto burst =
                std::find_if(pending_.begin(), pending_.end(), [&key](const PendingRelease& p) {
                    return p.stamp == key.timestamp();
                });
            pending_.push_back({role, key.timestamp(),
                                burst != pending_.end()
                                    ? burst->due
                                    : std::chrono::steady_clock::now() + kRepeatGrace});
            if (!pendingRelease_.isActive())
                pendingRelease_.start(kRepeatGrace);
            return MeantForWindow(watched);
        }
        ReleaseNow(role);
        return MeantForWindow(watched);
    }
    const auto waiting = std::find_if(pending_.begin(), pending_.end(),
                                      [role](const PendingRelease& p) { return p.role == role; });
    if (waiting != pending_.end()) {
        if (waiting->stamp == key.timestamp()) {
            // The other half of a key repeat: the key was never let go.
            pending_.erase(waiting);
            if (pending_.empty())
                pendingRelease_.stop();
            return true;
        }
        // Let go and pressed again: the release counts before the new press.
        pending_.erase(waiting);
        ReleaseNow(role);
    }
    if (!Drives())
        return false;
    // Held keys drive steadily: the system's repeated presses change nothing.
    if (!key.isAutoRepeat() && !(held_.*role)) {
        held_.*role = true;
        fine_ = key.modifiers().testFlag(Qt::ShiftModifier);
        Notify();
    }
    return true; // a driving key moves no focus and switches no page
}

void DriveKeyboard::ReleaseNow(bool DriveKeys::*role) {
    if (!(held_.*role))
        return;
    held_.*role = false;
    Notify();
}

// Every release whose grace has passed counts, in one change; the timer waits for the next.
void DriveKeyboard::ConfirmDueReleases() {
    const auto now = std::chrono::steady_clock::now();
    bool changed = false;
    std::erase_if(pending_, [&](const PendingRelease& p) {
        if (p.due > now)
            return false;
        changed = changed || held_.*(p.role);
        held_.*(p.role) = false;
        return true;
    });
    if (!pending_.empty()) {
        const auto next = std::min_element(pending_.begin(), pending_.end(),
                                           [](const PendingRelease& a, const PendingRelease& b) {
                                               return a.due < b.due;
                                           })
                              ->due;
        pendingRelease_.start(std::chrono::ceil<std::chrono::milliseconds>(next - now));
    }
    if (changed)
        Notify();
}

void DriveKeyboard::LetGoOfWindow() {
    ReleaseAll();
    emit WindowLetGo();
}

bool DriveKeyboard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (HandleKey(watched, *static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::Show: {
        // A list, a menu or a dialog opening takes the keyboard: its releases may never come.
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (widget && widget != &window_ && widget->isWindow()) {
            const Qt::WindowType type = widget->windowType();
            if (type == Qt::Popup || type == Qt::Dialog || type == Qt::Sheet)
                LetGoOfWindow();
        }
        break;
    }
    case QEvent::WindowBlocked:
        if (watched == &window_)
            LetGoOfWindow();
        break;
    case QEvent::WindowDeactivate:
    case QEvent::WindowStateChange:
    case QEvent::Hide:
        if (watched == &window_ && (event->type() != QEvent::WindowStateChange ||
                                    window_.isMinimized() || !window_.isActiveWindow()))
            LetGoOfWindow();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void DriveKeyboard::Notify() {
    changed_(held_, fine_);
}

} // namespace torvane

#include "app/moc_drive_keyboard.cpp"
