/*
 * Waits by running a nested event loop in 2 ms slices and testing the caller's condition between
 * them, so events are still delivered while a test waits.
 */
#include "event_wait.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace torvane::testing {
namespace {

// Short enough that arrivals are seen promptly.
constexpr std::chrono::milliseconds kEventSlice = 2ms;

} // namespace

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    while (!done()) {
        // Checked only after the condition fails, so even a zero limit tests it once.
        if (deadline.hasExpired())
            return false;
        ProcessEventsFor(kEventSlice);
    }
    return true;
}

void ProcessEventsFor(std::chrono::milliseconds period) {
    QEventLoop loop;
    QTimer::singleShot(period, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace torvane::testing
