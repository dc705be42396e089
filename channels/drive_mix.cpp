/*
 * Turns keys or a stick position into a forward and a turn demand, each from -1 to 1, and mixes
 * the two into set-points for a left and a right motor. Demands, limits and scale are bounded
 * again in the mix, so it does not rely on where they came from.
 */
#include "channels/drive_mix.h"

#include <algorithm>
#include <cmath>

namespace torvane {
namespace {

// Infinity becomes 0 like NaN, so a broken reading stops the drive rather than driving it at the
// limit.
double Clamped(double value) {
    return std::isfinite(value) ? std::clamp(value, -1.0, 1.0) : 0.0;
}

std::int32_t Speed(double part, std::int32_t topSpeed, double scale) {
    const double speed = std::round(part * scale * static_cast<double>(topSpeed));
    // Clamped while still a double, because converting one beyond the integer's range is
    // undefined.
    return static_cast<std::int32_t>(
        std::clamp(speed, static_cast<double>(kLowestSpeed), static_cast<double>(kHighestSpeed)));
}

std::int32_t Held(std::int32_t value, std::int32_t lowest, std::int32_t highest) {
    return std::clamp(value, lowest, highest);
}

} // namespace

DriveDemand DemandFromKeys(const DriveKeys& keys) {
    const auto axis = [](bool plus, bool minus) {
        // Opposite keys held together cancel to 0.
        return (plus ? 1.0 : 0.0) - (minus ? 1.0 : 0.0);
    };
    return {axis(keys.forward, keys.back), axis(keys.right, keys.left)};
}

DriveDemand DemandFromStick(double x, double y, double deadZone) {
    x = Clamped(x);
    y = Clamped(y);
    // The cap of 0.99 keeps the divisor 1 - deadZone above zero.
    deadZone = std::isfinite(deadZone) ? std::clamp(deadZone, 0.0, 0.99) : 0.0;
    const double radius = std::hypot(x, y);
    // This also catches a centred stick, so radius is above 0 where it divides below.
    if (radius <= deadZone)
        return {};
    // Along the stick's direction, from the dead zone's edge to the limit.
    const double reach = std::min(1.0, (radius - deadZone) / (1.0 - deadZone));
    // With x 0.6, y 0 and a dead zone of 0.2, reach is 0.4 / 0.8 = 0.5, and the turn comes out as
    // 0.5.
    const double grow = reach / radius;
    return {Clamped(-y * grow), Clamped(x * grow)};
}

// A negative top speed is kept and reverses that motor.
DriveLimits HeldToFields(const DriveLimits& limits) {
    return {Held(limits.topSpeed0, -kHighestSpeed, kHighestSpeed),
            Held(limits.acceleration0, kLowestAcceleration, kHighestAcceleration),
            Held(limits.topSpeed1, -kHighestSpeed, kHighestSpeed),
            Held(limits.acceleration1, kLowestAcceleration, kHighestAcceleration)};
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
    const DriveLimits held = HeldToFields(limits);
    return {Speed(left, held.topSpeed0, scale), held.acceleration0,
            Speed(right, held.topSpeed1, scale), held.acceleration1};
}

} // namespace torvane
