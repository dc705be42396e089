// Driving a two-motor (differential) robot directly: what the operator holds, keys or a stick,
// becomes motor set-points. Forward and back move both motors alike; turning slows or reverses
// the motor on the inside of the turn. Motor 0 is the left motor, motor 1 the right one.
#pragma once

#include <cstdint>

namespace torvane {

// Each part from -1 to 1: forward > 0 drives ahead, turn > 0 turns right.
struct DriveDemand {
    double forward = 0.0;
    double turn = 0.0;
    friend bool operator==(const DriveDemand&, const DriveDemand&) = default;
};

struct DriveKeys {
    bool forward = false;
    bool back = false;
    bool left = false;
    bool right = false;
    bool Any() const { return forward || back || left || right; }
    friend bool operator==(const DriveKeys&, const DriveKeys&) = default;
};

// The operator's "Set M0"/"Set M1" speeds are the top speeds, their accelerations the
// accelerations.
struct DriveLimits {
    std::int32_t topSpeed0 = 0;
    std::int32_t acceleration0 = 0;
    std::int32_t topSpeed1 = 0;
    std::int32_t acceleration1 = 0;
};

struct MotorSetPoints {
    std::int32_t speed0 = 0;
    std::int32_t acceleration0 = 0;
    std::int32_t speed1 = 0;
    std::int32_t acceleration1 = 0;
    friend bool operator==(const MotorSetPoints&, const MotorSetPoints&) = default;
};

// What a motor set-point's fields carry: the speed as 16 signed bits, the acceleration as 8
// unsigned bits. Anything past them would wrap on the wire (40000 is sent as -25536).
inline constexpr std::int32_t kLowestSpeed = -32768;
inline constexpr std::int32_t kHighestSpeed = 32767;
inline constexpr std::int32_t kLowestAcceleration = 0;
inline constexpr std::int32_t kHighestAcceleration = 255;

// `limits` held to what the fields carry; a top speed is held to -32767...32767, so driving
// back at it still fits.
DriveLimits HeldToFields(const DriveLimits& limits);

// Fine moves drive at this part of the top speed.
inline constexpr double kFineDriveScale = 0.25;

// Opposite keys cancel each other; a drive key and a turn key together blend.
DriveDemand DemandFromKeys(const DriveKeys& keys);

// A stick's axes from -1 to 1, y growing downwards as game controllers report it. Inside the
// dead zone (a radius from 0 to below 1) the demand is nothing; beyond it the demand grows
// from 0 at its edge to full at the stick's limit.
DriveDemand DemandFromStick(double x, double y, double deadZone);

// The set-points for `demand` at `scale` (1, or kFineDriveScale) of the top speeds, with the
// limits' accelerations. Neither motor is asked for more than its top speed, and nothing past
// what the fields carry (see HeldToFields).
MotorSetPoints MixDrive(const DriveDemand& demand, const DriveLimits& limits, double scale);

} // namespace torvane
