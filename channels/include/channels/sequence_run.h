// A sequence as it runs, on the time it is given: which step is under way, the set-points in
// force, what is to be sent, and how the run ended. Pure, so a run is the same on every clock;
// the session's runner gives it the time and the shown values and does the sending.
#pragma once

#include "channels/drive_mix.h"
#include "channels/sequence.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace torvane {

// How a run's own steps ended it; the stops from outside are the runner's.
enum class SequenceEnd {
    Finished,     // past the last step
    StopStep,     // a "stop" step
    WaitTimedOut, // a wait's condition was not met in time
};

bool Meets(double value, Comparison comparison, double threshold);

class SequenceRun {
public:
    // A channel's shown value now; nullopt while none has been shown.
    using ShownValue = std::function<std::optional<double>(char channel)>;

    // `sequence` must have been checked against `limits`.
    SequenceRun(Sequence sequence, const DriveLimits& limits);

    // Runs the steps due by `elapsed` (from the run's start, never going back); the sends they
    // make are appended to `sends`.
    void Advance(std::chrono::milliseconds elapsed, const ShownValue& shown,
                 std::vector<SendStep>& sends);

    const MotorSetPoints& InForce() const { return inForce_; }
    // The step under way (the number of steps once ended), and its line.
    std::size_t Step() const { return step_; }
    int Line() const;
    std::size_t Steps() const { return sequence_.steps.size(); }
    const std::optional<SequenceEnd>& Ended() const { return ended_; }

private:
    // Runs step_ as far as `elapsed`; true when it is done and the next may start.
    bool RunStep(std::chrono::milliseconds elapsed, const ShownValue& shown,
                 std::vector<SendStep>& sends);
    void Next(std::chrono::milliseconds nextStart);

    Sequence sequence_;
    MotorSetPoints inForce_;
    std::size_t step_ = 0;
    std::chrono::milliseconds stepStart_{0}; // when the step under way began, on the schedule
    bool stepBegun_ = false;
    MotorSetPoints rampFrom_; // the set-points in force when the ramp under way began
    std::optional<SequenceEnd> ended_;
};

} // namespace torvane
