// The robot's end of a serial line for the tests: the shared pseudo-terminal, whose writes
// fail the test when the line stalls.
#pragma once

#include "harness/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

namespace torvane::testing {

using namespace std::chrono_literals;

// Generous limits: they only bound a failing test, a passing one never waits them out.
constexpr std::chrono::milliseconds kArrivalLimit = 5s;
// How long "nothing more arrives" is watched for.
constexpr std::chrono::milliseconds kQuietPeriod = 100ms;

class PseudoTerminal : public harness::PseudoTerminal {
public:
    // Writes all bytes from the robot's side; fails the test if the line stalls.
    void Write(std::string_view bytes) {
        if (!WriteAll(bytes))
            ADD_FAILURE() << "the line took no more of " << bytes.size() << " bytes";
    }
    // Reads from the robot's side until `count` bytes came or `limit` ran out.
    std::string Read(std::size_t count, std::chrono::milliseconds limit = kArrivalLimit) {
        return harness::PseudoTerminal::Read(count, limit);
    }
    // Everything the robot's side receives within `period`.
    std::string ReadFor(std::chrono::milliseconds period = kQuietPeriod) {
        return harness::PseudoTerminal::ReadFor(period);
    }
};

} // namespace torvane::testing
