#include "channels/drive_mix.h"

#include <algorithm>
#include <cmath>

namespace torvane {
namespace {

double Clamped(double value) {
    return std::isfinite(value) ? std::clamp(value, -1.0, 1.0) : 0.0;
}

std::int32_t Speed(double part, std::int32_t topSpeed, double scale) {
    return static_cast<std::int32_t>(std::lround(part * scale * static_cast<double>(topSpeed)));
}

} // namespace

DriveDemand DemandFromKeys(const DriveKeys& keys) {
    const auto axis = [](bool plus, bool minus) {
        return (plus ? 1.0 : 0.0) - (minus ? 1.0 : 0.0);
    };
    return {axis(keys.forward, keys.back), axis(keys.right, keys.left)};
}

DriveDemand DemandFromStick(double x, double y, double deadZone) {
    x = Clamped(x);
    y = Clamped(y);
    deadZone = std::isfinite(deadZone) ? std::clamp(deadZone, 0.0, 0.99) : 0.0;
    const double radius = std::hypot(x, y);
    if (radius <= deadZone)
        return {};
    // Along the stick's direction, from the dead zone's edge to the limit.
    const double reach = std::min(1.0, (radius - deadZone) / (1.0 - deadZone));
    const double grow = reach / radius;
    return {Clamped(-y * grow), Clamped(x * grow)};
}

MotorSetPoints MixDrive(const DriveDemand& demand, const DriveLimits& limits, double scale) {
    const double forward = Clamped(demand.forward);
    const double turn = Clamped(demand.turn);
    double left = forward + turn;
    double right = forward - turn;
    // A blend of full drive and full turn keeps the outer motor at its top speed.
    const double largest = std::max({1.0, std::abs(left), std::abs(right)});
    left /= largest;
    right /= largest;
    scale = std::isfinite(scale) ? std::clamp(scale, 0.0, 1.0) : 0.0;
    return {Speed(left, limits.topSpeed0, scale), limits.acceleration0,
            Speed(right, limits.topSpeed1, scale), limits.acceleration1};
}

} // namespace torvane
