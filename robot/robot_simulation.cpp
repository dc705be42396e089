/*
 * Steps two motor ramps, the battery and the further channels through time given by the caller.
 * AdvanceTo is the only way time moves, and HandleFrame stamps set-points with that time, so
 * callers advance first and then hand over frames. When no set-point comes within the command
 * timeout, both motors are sent towards 0 until a new one arrives.
 */
#include "robot/robot_simulation.h"

#include "robot/motor_command.h"

#include <algorithm>
#include <cstdlib>

namespace torvane::robot {

RobotSimulation::RobotSimulation(std::uint32_t seed, Clock::time_point start)
    : battery_(seed), now_(start), lastSetPoint_(start) {
    battery_.Advance(std::chrono::nanoseconds::zero(), 0);
}

// Zero turns the timeout off, and negative values count as zero.
void RobotSimulation::SetCommandTimeout(std::chrono::milliseconds timeout) {
    commandTimeout_ = std::max(timeout, std::chrono::milliseconds{0});
}

// Returns true only for a set-point that reached a motor. A heater frame takes effect but returns
// false, and it does not hold off the timeout.
bool RobotSimulation::HandleFrame(const Frame& frame) {
    if (frame.channel == kHeaterChannel) {
        more_.SetHeating(frame.value != 0);
        return false;
    }
    if (frame.channel != kMotorSetPointChannel)
        return false;
    const MotorSetPoint setPoint = DecodeMotorSetPoint(frame.value);
    if (setPoint.motor < 0 || setPoint.motor >= kMotorCount)
        return false;
    motors_[static_cast<std::size_t>(setPoint.motor)].SetTarget(setPoint.speed,
                                                                setPoint.acceleration);
    lastSetPoint_ = now_;
    timedOut_ = false;
    return true;
}

// Example with a 500 ms timeout and the last set-point at 0: going from 480 to 530 ms runs 20 ms
// at the old targets, sets them to 0, then runs the remaining 30 ms. A time that is not later
// leaves the clock where it is.
void RobotSimulation::AdvanceTo(Clock::time_point now) {
    if (now <= now_) {
        Run(Clock::duration::zero());
        return;
    }
    // The timeout strikes at its own instant, however coarse the steps.
    if (commandTimeout_.count() > 0 && !timedOut_) {
        const Clock::time_point deadline = lastSetPoint_ + commandTimeout_;
        if (deadline <= now) {
            // The deadline may already have passed, for instance after the timeout was shortened;
            // the ramp-down then starts from the current time.
            if (deadline > now_) {
                Run(deadline - now_);
                now_ = deadline;
            }
            for (MotorRamp& motor : motors_)
                motor.SetTarget(0, kTimeoutAcceleration);
            timedOut_ = true;
        }
    }
    Run(now - now_);
    now_ = now;
}

void RobotSimulation::Run(Clock::duration elapsed) {
    for (MotorRamp& motor : motors_)
        motor.Advance(elapsed);
    // Magnitudes are added so that opposite turns don't cancel: 100 and -100 load the battery with
    // 200. The motors have already moved, so this sees their new speeds.
    battery_.Advance(elapsed, std::abs(motors_[0].Speed()) + std::abs(motors_[1].Speed()));
    more_.Advance(elapsed, motors_[0].Speed(), motors_[1].Speed());
}

Telemetry RobotSimulation::Sample() const {
    return {battery_.Count(), motors_[0].Speed(), motors_[1].Speed()};
}

} // namespace torvane::robot
