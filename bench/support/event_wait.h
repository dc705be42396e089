// Running the event loop of the benchmark's thread the way the console runs it: blocked in the
// event dispatcher while nothing is due, not spinning.
#pragma once

#include <chrono>
#include <functional>

namespace torvane::bench {

// Runs a real event loop until `done` holds (checked every few milliseconds) or `limit` runs
// out; returns done().
bool RunEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Runs a real event loop for `period`.
void RunEventsFor(std::chrono::milliseconds period);

} // namespace torvane::bench
