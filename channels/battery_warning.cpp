// The low-battery warning's hysteresis.
#include "channels/battery_warning.h"

#include <cmath>

namespace torvane {

BatteryChange BatteryWarning::Update(double volts, double thresholdVolts) {
    bool low = false; // a threshold not above 0, or NaN, turns the warning off
    if (thresholdVolts > 0.0) {
        if (std::isnan(volts))
            low = low_;
        else // once low, the voltage must come back past the hysteresis
            low = volts < (low_ ? thresholdVolts + kHysteresisVolts : thresholdVolts);
    }
    if (low == low_)
        return BatteryChange::Unchanged;
    low_ = low;
    return low ? BatteryChange::BecameLow : BatteryChange::BecameNormal;
}

} // namespace torvane
