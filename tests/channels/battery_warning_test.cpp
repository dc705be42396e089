// The low-battery warning: readings in turn against a threshold, and what each one changed.
#include "channels/battery_warning.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace torvane {
namespace battery_warning_test {

// Every ordering comparison with NaN is false, so the outcome depends on which way round a
// condition is written. The rows use it both as a reading and as a threshold.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr auto kUnchanged = BatteryChange::Unchanged;
constexpr auto kLow = BatteryChange::BecameLow;
constexpr auto kNormal = BatteryChange::BecameNormal;

TEST(BatteryWarning, Readings) {
    // One call of Update and its result. The threshold belongs to the reading, not to the row, so
    // a row can change it halfway as an operator would.
    struct Reading {
        double volts;
        double threshold;
        BatteryChange expected;
    };
    struct Row {
        const char* name;
        std::vector<Reading> readings;
    };
    // The exact voltage at which a low battery counts as normal again. It is computed from the
    // class's constant so that the row tests the inclusive edge itself, not a rounded literal near
    // it.
    constexpr double kBackAt = 11.0 + BatteryWarning::kHysteresisVolts;
    // The literals also bound the hysteresis: 11.08 against 11.0 must stay low and 10.96 against
    // 10.85 must return to normal, so a constant of 0.08 or less, or above about 0.11, breaks rows
    // here. A threshold of 0, below 0 or NaN ends a low state with BecameNormal, even when the
    // voltage is below it, as with -5.0 against -1.0.
    const std::vector<Row> rows = {
        {"above the threshold", {{12.0, 11.0, kUnchanged}}},
        {"at the threshold is not low", {{11.0, 11.0, kUnchanged}}},
        {"below from the first reading", {{10.5, 11.0, kLow}, {10.4, 11.0, kUnchanged}}},
        {"hovering at the threshold does not flicker",
         {{11.02, 11.0, kUnchanged},
          {10.98, 11.0, kLow},
          {11.02, 11.0, kUnchanged},
          {10.99, 11.0, kUnchanged},
          {11.08, 11.0, kUnchanged},
          {10.97, 11.0, kUnchanged}}},
        {"back at threshold plus hysteresis is normal",
         {{10.9, 11.0, kLow}, {kBackAt, 11.0, kNormal}, {11.05, 11.0, kUnchanged}}},
        {"low again after it came back",
         {{10.9, 11.0, kLow}, {11.5, 11.0, kNormal}, {10.9, 11.0, kLow}}},
        {"threshold raised above the voltage", {{11.5, 11.0, kUnchanged}, {11.5, 12.0, kLow}}},
        {"threshold lowered: back to normal only past the new hysteresis",
         {{10.9, 11.0, kLow}, {10.9, 10.85, kUnchanged}, {10.96, 10.85, kNormal}}},
        {"threshold 0 while low turns the warning off",
         {{10.9, 11.0, kLow}, {10.9, 0.0, kNormal}, {1.0, 0.0, kUnchanged}}},
        {"threshold 0 while normal", {{1.0, 0.0, kUnchanged}}},
        {"negative threshold is off too", {{10.9, 11.0, kLow}, {-5.0, -1.0, kNormal}}},
        {"warning on again with a threshold", {{1.0, 0.0, kUnchanged}, {1.0, 11.0, kLow}}},
        {"NaN reading while normal", {{kNaN, 11.0, kUnchanged}, {11.5, 11.0, kUnchanged}}},
        {"NaN reading while low",
         {{10.9, 11.0, kLow}, {kNaN, 11.0, kUnchanged}, {11.05, 11.0, kUnchanged}}},
        {"NaN threshold is off", {{10.9, 11.0, kLow}, {10.9, kNaN, kNormal}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh object, because Update's answer depends on the readings before it.
        BatteryWarning warning;
        bool low = false;
        for (std::size_t i = 0; i < row.readings.size(); ++i) {
            const Reading& reading = row.readings[i];
            SCOPED_TRACE("reading " + std::to_string(i));
            EXPECT_EQ(warning.Update(reading.volts, reading.threshold), reading.expected);
            // Unchanged says nothing about which state holds, so the expected state is carried
            // along from the last real change. IsLow is then checked after every reading,
            // including the NaN ones.
            if (reading.expected != kUnchanged)
                low = reading.expected == kLow;
            EXPECT_EQ(warning.IsLow(), low);
        }
    }
}

} // namespace battery_warning_test
} // namespace torvane
