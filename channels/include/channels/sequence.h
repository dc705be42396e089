// A test run written as text: set-points for the motors, linear ramps, holds, sends, waits on a
// channel's shown value, repeated blocks and a stop, one command a line (see docs/sequences.md).
// Reading it never throws; a text it refuses comes back as the line and column at fault.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace torvane {

// Where each value of a change was written, so the check against the drive limits can point
// at it (0: not written).
struct SetPointColumns {
    int speed0 = 0;
    int speed1 = 0;
    int acceleration0 = 0;
    int acceleration1 = 0;
    friend bool operator==(const SetPointColumns&, const SetPointColumns&) = default;
};

// What a step sets: whatever it does not name (a motor's speed or acceleration) keeps the
// value in force; a run starts at speed 0 with the drive limits' accelerations.
struct SetPointChange {
    std::optional<std::int32_t> speed0;
    std::optional<std::int32_t> speed1;
    std::optional<std::int32_t> acceleration0;
    std::optional<std::int32_t> acceleration1;
    SetPointColumns columns;
    friend bool operator==(const SetPointChange&, const SetPointChange&) = default;
};

// Where a send goes.
enum class SequenceLink { Udp, Serial, Both };

enum class Comparison { Less, LessOrEqual, Greater, GreaterOrEqual, Equal, NotEqual };

struct SetStep {
    SetPointChange change;
    friend bool operator==(const SetStep&, const SetStep&) = default;
};
// From the set-points in force to `change`'s, linearly, over `duration`.
struct RampStep {
    SetPointChange change;
    std::chrono::milliseconds duration{};
    friend bool operator==(const RampStep&, const RampStep&) = default;
};
struct HoldStep {
    std::chrono::milliseconds duration{};
    friend bool operator==(const HoldStep&, const HoldStep&) = default;
};
// The bytes go out as they are: a channel/value frame already encoded, or a raw text.
struct SendStep {
    std::string bytes;
    SequenceLink link = SequenceLink::Udp;
    friend bool operator==(const SendStep&, const SendStep&) = default;
};
// Until the channel's shown value meets the condition; the run ends if it has not by `timeout`.
struct WaitStep {
    char channel = 0;
    Comparison comparison = Comparison::GreaterOrEqual;
    double value = 0.0;
    std::chrono::milliseconds timeout{};
    friend bool operator==(const WaitStep&, const WaitStep&) = default;
};
// Ends the run there, with the stops.
struct StopStep {
    friend bool operator==(const StopStep&, const StopStep&) = default;
};

using StepAction = std::variant<SetStep, RampStep, HoldStep, SendStep, WaitStep, StopStep>;

// One step as it runs: repeated blocks are written out, each step keeps its line.
struct SequenceStep {
    StepAction action;
    int line = 0;
    friend bool operator==(const SequenceStep&, const SequenceStep&) = default;
};

struct Sequence {
    std::vector<SequenceStep> steps;
};

// Lines and columns count from 1.
struct SequenceError {
    int line = 0;
    int column = 0;
    std::string message;
    friend bool operator==(const SequenceError&, const SequenceError&) = default;
};

// Bounds that keep a run, its preview and its check small whatever the text says.
inline constexpr std::size_t kMaxSequenceSteps = 100'000;
inline constexpr std::chrono::milliseconds kMaxStepDuration = std::chrono::hours(1);

struct SequenceReadResult {
    std::optional<Sequence> sequence;
    std::optional<SequenceError> error;
};

SequenceReadResult ReadSequence(std::string_view text);

// "Line 3, column 7: ..." for the operator.
std::string DescribeSequenceError(const SequenceError& error);

} // namespace torvane
