// Fuzzes ReadSequence, which reads a test run's text: it never fails; a refusal points inside
// the text; and what it reads can be checked, planned and run to its end: a run given no shown
// values ends by the plan's duration plus its waits' timeouts, its time going only forward.
#include "channels/sequence.h"
#include "channels/sequence_plan.h"
#include "channels/sequence_run.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SequenceReadResult result = ReadSequence(text);
    Require(result.sequence.has_value() != result.error.has_value());
    if (result.error) {
        const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
        Require(result.error->line >= 1 && result.error->line <= lines);
        Require(result.error->column >= 1 &&
                static_cast<std::size_t>(result.error->column) <= size + 1);
        Require(!result.error->message.empty());
        return 0;
    }
    const Sequence& sequence = *result.sequence;
    Require(sequence.steps.size() <= kMaxSequenceSteps);

    const DriveLimits limits{1500, 100, 1200, 50};
    const std::optional<SequenceError> refused = CheckSequence(sequence, limits);
    if (refused)
        Require(refused->line >= 1 && refused->column >= 1);

    const SequencePlan plan = PlanSequence(sequence, limits);
    Require(plan.steps.size() == sequence.steps.size());
    Require(std::is_sorted(
        plan.points.begin(), plan.points.end(),
        [](const PlannedPoint& a, const PlannedPoint& b) { return a.time < b.time; }));
    Require(plan.points.back().time == plan.duration);

    SequenceRun run(sequence, limits);
    std::vector<SendStep> sends;
    const SequenceRun::ShownValue nothingShown = [](char) { return std::optional<double>(); };
    run.Advance(std::chrono::milliseconds(0), nothingShown, sends);
    run.Advance(plan.duration + plan.waitsAtMost, nothingShown, sends);
    Require(run.Ended().has_value());
    Require(run.Step() <= run.Steps());
    return 0;
}
