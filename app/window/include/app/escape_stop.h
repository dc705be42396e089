// The operator's emergency key: Escape anywhere in the window stops the robot. Watches every
// key press of the application, so no control, completion list or view can keep Escape to
// itself; a list that is open closes as Escape would close it.
#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace torvane {

class EscapeStop : public QObject {
    Q_OBJECT
public:
    // Calls `stop` for each Escape press (with any modifier) meant for `window` (not owned).
    EscapeStop(QWidget& window, std::function<void()> stop);
    ~EscapeStop() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool MeantForWindow(QObject* receiver) const;

    QWidget& window_;
    std::function<void()> stop_;
};

} // namespace torvane
