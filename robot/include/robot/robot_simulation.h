// The simulated robot: two motors and a battery, advanced by whatever clock the caller
// reads, so it can be stepped without waiting.
#pragma once

#include "robot/battery_model.h"
#include "robot/frame_reader.h"
#include "robot/more_channels.h"
#include "robot/motor_ramp.h"

#include <array>
#include <chrono>
#include <cstdint>

namespace torvane::robot {

// One telemetry sample: the values of channels "V", "M" and "N".
struct Telemetry {
    std::int32_t battery = 0;
    std::int32_t motor0 = 0;
    std::int32_t motor1 = 0;

    friend bool operator==(const Telemetry&, const Telemetry&) = default;
};

class RobotSimulation {
public:
    using Clock = std::chrono::steady_clock;

    // Without set-points for this long, a robot with a command timeout ramps its motors down
    // at this acceleration, the stop set-points' own (see MotorRamp).
    static constexpr std::int32_t kTimeoutAcceleration = 255;

    RobotSimulation(std::uint32_t seed, Clock::time_point start);

    // What robot firmware should do: when no set-point has arrived for `timeout`, the motors
    // ramp down to rest, as if the stop had come. Zero (the default) turns it off.
    void SetCommandTimeout(std::chrono::milliseconds timeout);
    // Whether the command timeout has stopped the motors since the last set-point.
    bool TimedOut() const { return timedOut_; }

    // An "S" frame for motor 0 or 1 sets that motor's set-point (and counts as heard from the
    // console at the last time advanced to); an "H" frame turns the heater fault on (non-zero)
    // or off (0); every other frame leaves the robot as it is. Returns whether the frame was
    // a set-point.
    bool HandleFrame(const Frame& frame);

    // Runs the motors and the battery up to `now`. A time earlier than the last one is
    // taken as no time passing.
    void AdvanceTo(Clock::time_point now);

    Telemetry Sample() const;
    // The channels beyond V, M and N (sent with --more-channels).
    MoreTelemetry MoreSample() const { return more_.Sample(); }
    // The heater fault makes the temperature climb fast, to cross an alarm limit on purpose.
    void SetHeating(bool on) { more_.SetHeating(on); }
    bool Heating() const { return more_.Heating(); }
    const MotorRamp& Motor(int index) const { return motors_.at(static_cast<std::size_t>(index)); }
    const BatteryModel& Battery() const { return battery_; }

private:
    std::array<MotorRamp, 2> motors_;
    BatteryModel battery_;
    MoreChannelsModel more_;
    Clock::time_point now_;
    std::chrono::milliseconds commandTimeout_{0};
    Clock::time_point lastSetPoint_;
    bool timedOut_ = false;

    void Run(Clock::duration elapsed);
};

} // namespace torvane::robot
