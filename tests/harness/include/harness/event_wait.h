// Bounded waits on the event loop, shared by the tests and the benchmarks that drive Qt
// objects. They run a real event loop, blocked in the dispatcher while nothing is due (as
// the console's own loop is), not a loop of sleeps.
#pragma once

#include <chrono>
#include <functional>

namespace torvane::harness {

using namespace std::chrono_literals;

// Generous, so a loaded machine or a sanitizer build does not fail a test: it only bounds a
// failing one, a passing one never waits it out.
inline constexpr std::chrono::milliseconds kWaitLimit = 10s;

// Runs the event loop until `done` holds (checked every few milliseconds) or `limit` runs out;
// returns done().
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit);

// Runs the event loop for `period`.
void ProcessEventsFor(std::chrono::milliseconds period);

} // namespace torvane::harness
