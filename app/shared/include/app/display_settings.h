// The settings that change how received values are shown: volts per battery count, the
// low-battery threshold and the stale time. One value, set by "Set" on the "Config" page and
// listened to by whoever shows data (the readouts, the plots, the health of the sessions).
#pragma once

#include <QObject>

#include <chrono>

namespace torvane {

struct DisplayValues {
    double voltsPerCount = 0.0;    // "Battery Voltage Factor"; 0 until the first Set
    double batteryThreshold = 0.0; // "Battery Voltage Tresh"; 0 turns the warning off
    std::chrono::duration<double> staleAfter{1.0};
    friend bool operator==(const DisplayValues&, const DisplayValues&) = default;
};

class DisplaySettings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const DisplayValues& Values() const { return values_; }
    // Tells the listeners when anything changed.
    void Set(const DisplayValues& values);

signals:
    void Changed(const torvane::DisplayValues& values);

private:
    DisplayValues values_;
};

} // namespace torvane
