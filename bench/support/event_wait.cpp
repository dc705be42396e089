/*
 * Waits by running a nested event loop, so the calling thread's timers and sockets are still
 * served until a condition holds or a time has passed.
 */
#include "support/event_wait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace torvane::bench {

using namespace std::chrono_literals;

namespace {
// Often enough to end a measurement promptly, rare enough to cost the loop nothing.
constexpr std::chrono::milliseconds kCheckInterval = 2ms;
} // namespace

bool RunEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    if (done())
        return true;
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || elapsed.hasExpired(limit.count()))
            loop.quit();
    });
    check.start(kCheckInterval);
    loop.exec();
    // Asked again because the loop also ends at the limit, where the condition may or may not
    // hold.
    return done();
}

void RunEventsFor(std::chrono::milliseconds period) {
    QEventLoop loop;
    QTimer::singleShot(period, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace torvane::bench
