#include "app/once_drawn.h"

#include <QEvent>
#include <QWidget>

#include <utility>

namespace torvane {
namespace {

// Watches the window for its first paint; a child of the window, so it goes with it.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget& window, std::function<void()> work)
        : QObject(&window), window_(window), work_(std::move(work)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Paint) {
            window_.removeEventFilter(this);
            // Queued: the paint is flushed to the screen before the work begins.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const std::function<void()> work = std::move(work_);
                    deleteLater();
                    work();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& window_;
    std::function<void()> work_;
};

} // namespace

void RunOnceDrawn(QWidget& window, std::function<void()> work) {
    new FirstPaintWatch(window, std::move(work));
}

} // namespace torvane
