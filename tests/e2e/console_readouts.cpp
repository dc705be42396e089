/*
 * Reads the console's speed and battery fields as text and judges what they show. Speeds are first
 * gathered into a trace of changes, then split into one list per motor, and each list is checked
 * for a steady approach to its target. The checks return assertion results, so a failure carries
 * the values seen.
 */
#include "console_readouts.h"

#include "test_support/event_wait.h"
#include "ui_fmain.h"

#include <algorithm>
#include <climits>

namespace torvane::testing {

// Empty or non-numeric text gives INT_MIN, so an unreadable field is not mistaken for a speed of
// 0.
int ReadoutValue(const QLineEdit& readout) {
    bool ok = false;
    const int value = readout.text().toInt(&ok);
    return ok ? value : INT_MIN;
}

::testing::AssertionResult ShowsBatteryReading(const QString& raw, const QString& volts) {
    bool ok = false;
    const int count = raw.toInt(&ok);
    if (!ok || count < kLowestBatteryCount || count > kHighestBatteryCount)
        return ::testing::AssertionFailure() << "raw readout \"" << raw.toStdString() << '"';
    const QString expectedVolts = QString::number(count * kDesignVoltsPerCount, 'f', 2);
    if (volts != expectedVolts)
        return ::testing::AssertionFailure()
               << "raw " << count << " shown as " << volts.toStdString() << " V, not "
               << expectedVolts.toStdString();
    return ::testing::AssertionSuccess();
}

Speeds CurrentSpeeds(Ui::TFMain& ui) {
    return {ReadoutValue(*ui.EditM0Speed), ReadoutValue(*ui.EditM1Speed)};
}

// Starts with the present speeds and adds an entry only on a change. If the time runs out, the
// trace simply ends short of the target.
std::vector<Speeds> WatchSpeedsUntil(Ui::TFMain& ui, Speeds target) {
    std::vector<Speeds> seen{CurrentSpeeds(ui)};
    WaitUntil(
        [&] {
            if (CurrentSpeeds(ui) != seen.back())
                seen.push_back(CurrentSpeeds(ui));
            return seen.back() == target;
        },
        kRampLimit);
    return seen;
}

std::vector<int> MotorValues(const std::vector<Speeds>& trace, int Speeds::*motor) {
    std::vector<int> values;
    for (const Speeds& speeds : trace)
        values.push_back(speeds.*motor);
    return values;
}

::testing::AssertionResult ApproachesMonotonically(const std::vector<int>& values, int from,
                                                   int to) {
    if (values.empty() || values.front() != from || values.back() != to)
        return ::testing::AssertionFailure() << "does not go from " << from << " to " << to << ": "
                                             << ::testing::PrintToString(values);
    for (std::size_t i = 1; i < values.size(); ++i) {
        const int previous = values[i - 1];
        // Each value must lie between the one before and the target: towards 1500, 800 after 900
        // fails, and so does 1600.
        if (values[i] < std::min(previous, to) || values[i] > std::max(previous, to))
            return ::testing::AssertionFailure()
                   << values[i] << " after " << previous << " moves away from " << to << ": "
                   << ::testing::PrintToString(values);
    }
    return ::testing::AssertionSuccess();
}

} // namespace torvane::testing
