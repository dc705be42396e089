/*
 * Checks a parsed sequence against the drive limits and works out ahead of time which set points
 * it gives, as points in time with straight lines between them. PlanSequence walks the steps once,
 * carrying the set points in force and a clock that ramps and holds move on; waits take no planned
 * time, and their timeouts are summed apart. PlannedAt reads a finished plan back at a given time.
 * AppliedChange, RunStart and RampSpeed are shared with SequenceRun, so changing one of them moves
 * both the plan and the run.
 */
#include "channels/sequence_plan.h"

#include "channels/messages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <variant>

namespace torvane {
namespace {

// Merges the lambdas given to std::visit into one overload set, so a step type that no lambda
// accepts fails to compile.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// The first value of `change` beyond `limits`, as an error at its column.
std::optional<SequenceError> Beyond(const SetPointChange& change, const DriveLimits& limits,
                                    int line) {
    // Widened to 64 bits before abs, since the magnitude of -2147483648 does not fit in 32. An
    // absent speed passes.
    const auto speedBeyond = [](std::optional<std::int32_t> speed, std::int32_t top) {
        return speed && std::abs(static_cast<std::int64_t>(*speed)) > top;
    };
    const auto accelerationBeyond = [](std::optional<std::int32_t> acceleration,
                                       std::int32_t most) {
        return acceleration && *acceleration > most;
    };
    const SetPointColumns& at = change.columns;
    // One error per change: speeds come before accelerations, and motor 0 before motor 1.
    if (speedBeyond(change.speed0, limits.topSpeed0))
        return SequenceError{line, at.speed0,
                             "motor 0's speed is beyond its top speed of " +
                                 std::to_string(limits.topSpeed0)};
    if (speedBeyond(change.speed1, limits.topSpeed1))
        return SequenceError{line, at.speed1,
                             "motor 1's speed is beyond its top speed of " +
                                 std::to_string(limits.topSpeed1)};
    if (accelerationBeyond(change.acceleration0, limits.acceleration0))
        return SequenceError{line, at.acceleration0,
                             "motor 0's acceleration is beyond its limit of " +
                                 std::to_string(limits.acceleration0)};
    if (accelerationBeyond(change.acceleration1, limits.acceleration1))
        return SequenceError{line, at.acceleration1,
                             "motor 1's acceleration is beyond its limit of " +
                                 std::to_string(limits.acceleration1)};
    return std::nullopt;
}

// Points into `action`, so it is valid only while that lives. Null means a step that carries no
// set points.
const SetPointChange* ChangeOf(const StepAction& action) {
    if (const auto* set = std::get_if<SetStep>(&action))
        return &set->change;
    if (const auto* ramp = std::get_if<RampStep>(&action))
        return &ramp->change;
    return nullptr;
}

} // namespace

// Presence decides, not value: with speeds 100 and 200 in force, a change giving just speed1 = 0
// yields 100 and 0.
MotorSetPoints AppliedChange(MotorSetPoints inForce, const SetPointChange& change) {
    inForce.speed0 = change.speed0.value_or(inForce.speed0);
    inForce.speed1 = change.speed1.value_or(inForce.speed1);
    inForce.acceleration0 = change.acceleration0.value_or(inForce.acceleration0);
    inForce.acceleration1 = change.acceleration1.value_or(inForce.acceleration1);
    return inForce;
}

MotorSetPoints RunStart(const DriveLimits& limits) {
    const DriveLimits held = HeldToFields(limits);
    return {0, held.acceleration0, 0, held.acceleration1};
}

std::optional<SequenceError> CheckSequence(const Sequence& sequence, const DriveLimits& limits) {
    const DriveLimits held = HeldToFields(limits);
    for (const SequenceStep& step : sequence.steps)
        if (const SetPointChange* change = ChangeOf(step.action))
            if (std::optional<SequenceError> error = Beyond(*change, held, step.line))
                return error;
    return std::nullopt;
}

// The duration is tested first, so a ramp of no length gives `to` at once and the division below
// has a divisor above zero. From 100 to 200, 250 ms into 1000 ms gives 125.
std::int32_t RampSpeed(std::int32_t from, std::int32_t to, std::chrono::milliseconds elapsed,
                       std::chrono::milliseconds duration) {
    if (duration.count() <= 0 || elapsed >= duration)
        return to;
    if (elapsed.count() <= 0)
        return from;
    const double part =
        static_cast<double>(elapsed.count()) / static_cast<double>(duration.count());
    return static_cast<std::int32_t>(std::lround(from + (to - from) * part));
}

SequencePlan PlanSequence(const Sequence& sequence, const DriveLimits& limits) {
    SequencePlan plan;
    MotorSetPoints inForce = RunStart(limits);
    std::chrono::milliseconds now{0};
    // From here to the end of the loop the last point holds `now` and `inForce`, so a step that
    // changes neither needs no point.
    plan.points.push_back({now, inForce});
    bool stopped = false;
    for (const SequenceStep& step : sequence.steps) {
        const std::chrono::milliseconds start = now;
        if (!stopped) {
            std::visit(Overloaded{
                           [&](const SetStep& set) {
                               inForce = AppliedChange(inForce, set.change);
                               // Shares its time with the point before it, which makes the change
                               // a jump instead of a slope.
                               plan.points.push_back({now, inForce});
                           },
                           [&](const RampStep& ramp) {
                               // Accelerations change at the ramp's start, speeds along it.
                               MotorSetPoints atStart = inForce;
                               atStart.acceleration0 =
                                   ramp.change.acceleration0.value_or(inForce.acceleration0);
                               atStart.acceleration1 =
                                   ramp.change.acceleration1.value_or(inForce.acceleration1);
                               // PlannedAt takes accelerations from the earlier point, so without
                               // this one the old accelerations would show for the whole ramp.
                               if (atStart != inForce)
                                   plan.points.push_back({now, atStart});
                               inForce = AppliedChange(inForce, ramp.change);
                               now += ramp.duration;
                               plan.points.push_back({now, inForce});
                           },
                           [&](const HoldStep& hold) {
                               now += hold.duration;
                               // Ends the level stretch; without it a following change would slope
                               // from the hold's start.
                               plan.points.push_back({now, inForce});
                           },
                           [&](const SendStep&) {},
                           [&](const WaitStep& wait) { plan.waitsAtMost += wait.timeout; },
                           [&](const StopStep&) { stopped = true; },
                       },
                       step.action);
        }
        // Steps after a stop get an empty span too, so plan.steps keeps the same indexes as
        // sequence.steps.
        plan.steps.push_back({start, now});
    }
    // Every end sends the stop.
    inForce = {0, kStopAcceleration, 0, kStopAcceleration};
    plan.points.push_back({now, inForce});
    plan.duration = now;
    return plan;
}

MotorSetPoints PlannedAt(const SequencePlan& plan, std::chrono::milliseconds time) {
    if (plan.points.empty())
        return {};
    // Finds the first point later than `time`, so among points sharing a time the last one counts:
    // a set at 500 ms is in force at 500 ms.
    const auto after = std::upper_bound(
        plan.points.begin(), plan.points.end(), time,
        [](std::chrono::milliseconds t, const PlannedPoint& point) { return t < point.time; });
    if (after == plan.points.begin())
        return plan.points.front().setPoints;
    const PlannedPoint& before = *std::prev(after);
    if (after == plan.points.end())
        return before.setPoints;
    // The speeds are interpolated; the accelerations stay those of the earlier point. The span is
    // above zero, as `after` is later than `time` and `before` is not.
    MotorSetPoints between = before.setPoints;
    const auto elapsed = time - before.time;
    const auto span = after->time - before.time;
    between.speed0 = RampSpeed(before.setPoints.speed0, after->setPoints.speed0, elapsed, span);
    between.speed1 = RampSpeed(before.setPoints.speed1, after->setPoints.speed1, elapsed, span);
    return between;
}

} // namespace torvane
