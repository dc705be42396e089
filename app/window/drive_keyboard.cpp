/*
 * Turns the arrow and WASD keys pressed in one window into held directions, with Shift as a fine
 * flag, and hands each change to a callback. A filter on the whole application sees keys before
 * the focused widget does and swallows those that drive. Everything held is let go when focus
 * enters a text field, when driving is switched off, or when the window is deactivated, minimized
 * or hidden, since the key's release may then never arrive here.
 */
#include "app/drive_keyboard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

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
    // The focus going into a field is letting go: from then on the keys type.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (TakesTyping(now))
            ReleaseAll();
    });
}

DriveKeyboard::~DriveKeyboard() {
    qApp->removeEventFilter(this);
}

// Switching on picks up no key already down: its repeats are ignored, so it must be pressed anew.
void DriveKeyboard::SetActive(bool on) {
    active_ = on;
    if (!on)
        ReleaseAll();
}

void DriveKeyboard::ReleaseAll() {
    if (!held_.Any() && !fine_)
        return;
    // Cleared before the callback runs, so it is told that nothing is held.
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

// Qt hands a key to the QWindow before the focused widget; only the widget's turn counts, and only
// inside this window, not in a dialog of its own.
bool DriveKeyboard::MeantForWindow(const QObject* receiver) const {
    if (const auto* widget = qobject_cast<const QWidget*>(receiver))
        return widget->window() == &window_;
    return false;
}

bool DriveKeyboard::Drives() const {
    return active_ && window_.isActiveWindow() && !TakesTyping(QApplication::focusWidget());
}

bool DriveKeyboard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (!MeantForWindow(watched))
            break;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool press = event->type() == QEvent::KeyPress;
        // Shift is passed on, not swallowed, and is reported only while a direction is held, as
        // alone it moves nothing.
        if (key->key() == Qt::Key_Shift) {
            if (Drives() && !key->isAutoRepeat() && fine_ != press) {
                fine_ = press;
                if (held_.Any())
                    Notify();
            }
            break;
        }
        bool DriveKeys::*role = KeyRole(key->key());
        if (!role || !Drives())
            break;
        // Held keys drive steadily: the system's repeated presses and releases change nothing.
        if (!key->isAutoRepeat() && held_.*role != press) {
            held_.*role = press;
            // Read from the event, so a Shift pressed while the keys were not driving, say in a
            // text field, still counts.
            fine_ = key->modifiers().testFlag(Qt::ShiftModifier);
            Notify();
        }
        return true; // a driving key moves no focus and switches no page
    }
    case QEvent::WindowDeactivate:
    case QEvent::WindowStateChange:
    case QEvent::Hide:
        // A state change counts only if it leaves the window minimized or inactive: maximizing the
        // active window keeps the keys held.
        if (watched == &window_ && (event->type() != QEvent::WindowStateChange ||
                                    window_.isMinimized() || !window_.isActiveWindow())) {
            ReleaseAll();
            emit WindowLetGo();
        }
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
