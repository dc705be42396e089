// Bounded waits on the event loop, shared by the tests that drive Qt objects.
#pragma once

#include <chrono>
#include <functional>

namespace torvane::testing {

using namespace std::chrono_literals;

// Generous: it only bounds a failing test; a passing one never waits it out.
inline constexpr std::chrono::milliseconds kWaitLimit = 5s;

// Runs the event loop until `done` holds or `limit` runs out; returns done().
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit);

// Runs the event loop for `period`, sleeping while no event is due.
void ProcessEventsFor(std::chrono::milliseconds period);

} // namespace torvane::testing
