// The low-battery warning with hysteresis, so a voltage hovering at the threshold does not
// make the warning flicker.
#pragma once

namespace torvane {

enum class BatteryChange { Unchanged, BecameLow, BecameNormal };

class BatteryWarning {
public:
    // How far above the threshold the voltage must come back before the warning ends.
    static constexpr double kHysteresisVolts = 0.1;

    // Takes one battery reading against the threshold the operator set. The battery becomes
    // low when `volts` < `thresholdVolts`, and normal again only when `volts` >=
    // `thresholdVolts` + kHysteresisVolts. A threshold that is not above 0 (NaN included)
    // turns the warning off: the battery is normal, whatever the reading. A NaN reading
    // changes nothing.
    BatteryChange Update(double volts, double thresholdVolts);

    bool IsLow() const { return low_; }

private:
    bool low_ = false;
};

} // namespace torvane
