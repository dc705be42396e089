/*
 * Plays a sequence against the elapsed time its caller passes in, keeping the set points in force
 * as it goes. Advance calls RunStep until a step has to wait or the run ends, so one late call can
 * pass through several steps. RunStep returns true when the next step may start in the same call.
 */
#include "channels/sequence_run.h"

#include "channels/sequence_plan.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace torvane {

// With a NaN on either side just NotEqual holds.
bool Meets(double value, Comparison comparison, double threshold) {
    switch (comparison) {
    case Comparison::Less:
        return value < threshold;
    case Comparison::LessOrEqual:
        return value <= threshold;
    case Comparison::Greater:
        return value > threshold;
    case Comparison::GreaterOrEqual:
        return value >= threshold;
    case Comparison::Equal:
        return value == threshold;
    case Comparison::NotEqual:
        return value != threshold;
    }
    return false;
}

SequenceRun::SequenceRun(Sequence sequence, const DriveLimits& limits)
    : sequence_(std::move(sequence)), inForce_(RunStart(limits)) {
    if (sequence_.steps.empty())
        ended_ = SequenceEnd::Finished;
}

// Gives 0 once the steps are used up; after a stop step or a timeout it still gives that step's
// line.
int SequenceRun::Line() const {
    return step_ < sequence_.steps.size() ? sequence_.steps[step_].line : 0;
}

void SequenceRun::Advance(std::chrono::milliseconds elapsed, const ShownValue& shown,
                          std::vector<SendStep>& sends) {
    // Each pass either ends, moves to the next step, or returns: bounded by the steps.
    while (!ended_ && RunStep(elapsed, shown, sends)) {
    }
}

// `nextStart` is when the last step was due to end, not when that was noticed, so late calls add
// no drift: a 100 ms hold begun at 0 and seen over at 130 starts the next step at 100.
void SequenceRun::Next(std::chrono::milliseconds nextStart) {
    ++step_;
    stepStart_ = nextStart;
    stepBegun_ = false;
    if (step_ >= sequence_.steps.size())
        ended_ = SequenceEnd::Finished;
}

bool SequenceRun::RunStep(std::chrono::milliseconds elapsed, const ShownValue& shown,
                          std::vector<SendStep>& sends) {
    const StepAction& action = sequence_.steps[step_].action;
    const bool begins = !stepBegun_;
    stepBegun_ = true;
    if (const auto* set = std::get_if<SetStep>(&action)) {
        inForce_ = AppliedChange(inForce_, set->change);
        Next(stepStart_);
        return true;
    }
    if (const auto* ramp = std::get_if<RampStep>(&action)) {
        // Taken once, since inForce_ changes on each call and ramping from it would compound the
        // change.
        if (begins) {
            rampFrom_ = inForce_;
            inForce_.acceleration0 = ramp->change.acceleration0.value_or(inForce_.acceleration0);
            inForce_.acceleration1 = ramp->change.acceleration1.value_or(inForce_.acceleration1);
        }
        const MotorSetPoints to = AppliedChange(rampFrom_, ramp->change);
        const auto into = elapsed - stepStart_;
        inForce_.speed0 = RampSpeed(rampFrom_.speed0, to.speed0, into, ramp->duration);
        inForce_.speed1 = RampSpeed(rampFrom_.speed1, to.speed1, into, ramp->duration);
        if (into < ramp->duration)
            return false;
        Next(stepStart_ + ramp->duration);
        return true;
    }
    if (const auto* hold = std::get_if<HoldStep>(&action)) {
        if (elapsed - stepStart_ < hold->duration)
            return false;
        Next(stepStart_ + hold->duration);
        return true;
    }
    if (const auto* send = std::get_if<SendStep>(&action)) {
        sends.push_back(*send);
        Next(stepStart_);
        return true;
    }
    if (const auto* wait = std::get_if<WaitStep>(&action)) {
        // A missing reader or value counts as a condition not met, so the timeout still runs.
        const std::optional<double> value = shown ? shown(wait->channel) : std::nullopt;
        // Tested before the timeout, so a condition met on the very call that reaches the timeout
        // lets the run go on.
        if (value && Meets(*value, wait->comparison, wait->value)) {
            // The schedule goes on from when the condition was seen.
            Next(std::max(elapsed, stepStart_));
            return true;
        }
        if (elapsed - stepStart_ >= wait->timeout)
            ended_ = SequenceEnd::WaitTimedOut;
        return false;
    }
    ended_ = SequenceEnd::StopStep;
    return false;
}

} // namespace torvane
