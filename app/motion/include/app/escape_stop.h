// The operator's emergency key: Escape in any window of the console stops the robot. Watches
// every key press of the application, so no control, list, menu or dialog can keep Escape to
// itself. In the console's own window Escape is taken here (a list that is open closes as Escape
// would close it); in any other window it stops the robot and then does what it does there
// (closes the dialog, the menu, the file chooser).
#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace torvane {

class EscapeStop : public QObject {
    Q_OBJECT
public:
    // Calls `stop` once for each Escape press (with any modifier) in the application; `window`
    // (not owned) is the console's own.
    EscapeStop(QWidget& window, std::function<void()> stop);
    ~EscapeStop() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool MeantForWindow(QObject* receiver) const;

    QWidget& window_;
    std::function<void()> stop_;
    // One press is seen at each receiver on its way (the system window, the widget, its
    // parents); it stops once.
    bool stoppedThisTurn_ = false;
};

} // namespace torvane
