// Forwarding header: the benchmarks' names for the shared event-loop waits of
// harness/event_wait.h.
#pragma once

#include "harness/event_wait.h"

namespace torvane::bench {

inline bool RunEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return harness::WaitUntil(done, limit);
}

inline void RunEventsFor(std::chrono::milliseconds period) {
    harness::ProcessEventsFor(period);
}

} // namespace torvane::bench
