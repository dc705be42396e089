// What a sequence will do before it runs: its check against the drive limits in force (a step
// beyond them is refused, never clamped) and its planned set-points over time, for the preview
// and the plot's overlay. The plan takes each wait as met at once; its timeout is given apart.
#pragma once

#include "channels/drive_mix.h"
#include "channels/sequence.h"

#include <chrono>
#include <optional>
#include <vector>

namespace torvane {

// The set-points in force after `change`.
MotorSetPoints AppliedChange(MotorSetPoints inForce, const SetPointChange& change);

// What a run starts from: both motors at 0, with the limits' accelerations.
MotorSetPoints RunStart(const DriveLimits& limits);

// The first step whose set-points go beyond `limits` (speeds past the top speeds, either way;
// accelerations past the limits'), at the value written.
std::optional<SequenceError> CheckSequence(const Sequence& sequence, const DriveLimits& limits);

// The set-points in force at `time`; between two points they change linearly, and two points
// at one time are a jump.
struct PlannedPoint {
    std::chrono::milliseconds time{};
    MotorSetPoints setPoints;
    friend bool operator==(const PlannedPoint&, const PlannedPoint&) = default;
};

struct PlannedStep {
    std::chrono::milliseconds start{};
    std::chrono::milliseconds end{};
    friend bool operator==(const PlannedStep&, const PlannedStep&) = default;
};

struct SequencePlan {
    std::vector<PlannedPoint> points; // in time order, from 0 to `duration`
    std::vector<PlannedStep> steps;   // one per step of the sequence
    std::chrono::milliseconds duration{};
    std::chrono::milliseconds waitsAtMost{}; // what the waits can add, their timeouts summed
};

SequencePlan PlanSequence(const Sequence& sequence, const DriveLimits& limits);

// The linear set-point between planned points at `time` (the later one at a jump).
MotorSetPoints PlannedAt(const SequencePlan& plan, std::chrono::milliseconds time);

// A ramp's speed at `elapsed` of `duration`, rounded to the nearest whole speed.
std::int32_t RampSpeed(std::int32_t from, std::int32_t to, std::chrono::milliseconds elapsed,
                       std::chrono::milliseconds duration);

} // namespace torvane
