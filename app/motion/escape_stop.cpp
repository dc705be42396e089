#include "app/escape_stop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace torvane {

EscapeStop::EscapeStop(QWidget& window, std::function<void()> stop)
    : QObject(&window), window_(window), stop_(std::move(stop)) {
    qApp->installEventFilter(this);
}

EscapeStop::~EscapeStop() {
    qApp->removeEventFilter(this);
}

bool EscapeStop::MeantForWindow(QObject* receiver) const {
    const QWidget* focus = QApplication::focusWidget();
    const bool focusHere = focus && focus->window() == &window_;
    if (const auto* widget = qobject_cast<const QWidget*>(receiver)) {
        if (widget->window() == &window_)
            return true;
        // A popup (such as a completion list) is a window of its own; it serves the control
        // it hands the focus to, or else the one that keeps the keyboard focus.
        const QWidget* popup = widget->window();
        if (popup->windowType() != Qt::Popup)
            return false;
        const QWidget* served = popup->focusProxy();
        return served ? served->window() == &window_ : focusHere;
    }
    return qobject_cast<const QWindow*>(receiver) && focusHere;
}

bool EscapeStop::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress ||
        static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
        return QObject::eventFilter(watched, event);
    if (MeantForWindow(watched)) {
        // Taken here, at its first receiver, so it cannot reach a control that would swallow
        // it, nor count twice on its way up.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        stop_();
        return true;
    }
    // Another window: the stop first, then Escape goes on to do what it does there.
    if (!stoppedThisTurn_) {
        stoppedThisTurn_ = true;
        QMetaObject::invokeMethod(
            this, [this] { stoppedThisTurn_ = false; }, Qt::QueuedConnection);
        stop_();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace torvane

#include "app/moc_escape_stop.cpp"
