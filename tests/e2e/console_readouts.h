// What the console's Data page shows, read as numbers, and checks of how the motor readouts
// follow the robot.
#pragma once

#include <QLineEdit>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <vector>

namespace Ui {
class TFMain;
}

namespace torvane::testing {

using namespace std::chrono_literals;

// Volts per count, the console's design battery factor.
constexpr double kDesignVoltsPerCount = 0.003902912621359;
// The robot's pack never falls below its cut-off and starts full; readings carry one count of
// noise either way.
constexpr int kLowestBatteryCount = 2560;
constexpr int kHighestBatteryCount = 3181;
// How long a ramp to a set-point may take before the test gives up.
constexpr std::chrono::milliseconds kRampLimit = 10s;

// A readout as a number; one that holds no number gives a value no check accepts.
int ReadoutValue(const QLineEdit& readout);

// Holds when the raw battery readout is a count the robot can report and the volts readout
// is that count times the design factor, with two decimals.
::testing::AssertionResult ShowsBatteryReading(const QString& raw, const QString& volts);

struct Speeds {
    int m0;
    int m1;
    bool operator==(const Speeds&) const = default;
};

inline void PrintTo(const Speeds& speeds, std::ostream* os) {
    *os << "M0 " << speeds.m0 << ", M1 " << speeds.m1;
}

Speeds CurrentSpeeds(Ui::TFMain& ui);

// The motor readouts now and after each change, until they show `target` or kRampLimit runs
// out.
std::vector<Speeds> WatchSpeedsUntil(Ui::TFMain& ui, Speeds target);

// One motor's values of a watched trace.
std::vector<int> MotorValues(const std::vector<Speeds>& trace, int Speeds::*motor);

// Holds when `values` starts at `from`, ends at `to`, and each value lies between the one
// before it and `to`: the readout only moves toward the set-point and never passes it.
::testing::AssertionResult ApproachesMonotonically(const std::vector<int>& values, int from,
                                                   int to);

} // namespace torvane::testing
