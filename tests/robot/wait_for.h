// Test helper: runs the event loop until a condition holds or the time is up.
#pragma once

#include <QTest>

#include <chrono>

namespace torvane::robot::testing {

// Generous, so a loaded machine does not fail a test; a passing test never waits this long.
inline constexpr std::chrono::seconds kLinkTimeout{10};

template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout = kLinkTimeout) {
    return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
}

} // namespace torvane::robot::testing
