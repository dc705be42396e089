/*
 * Waits by running a nested QEventLoop, so the calling thread's timers, sockets and queued calls
 * are still served until a condition holds or time runs out.
 */
#include "harness/event_wait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace torvane::harness {

namespace {
// Often enough to see a change promptly, rare enough to cost the loop nothing.
constexpr std::chrono::milliseconds kCheckInterval = 2ms;
} // namespace

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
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
    // Asked once more after the loop, so a condition that came true right at the limit still
    // counts; `done` has to bear being called again after it held.
    return done();
}

void ProcessEventsFor(std::chrono::milliseconds period) {
    QEventLoop loop;
    QTimer::singleShot(period, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace torvane::harness
