// Fuzzes SetPointsIn, which reads hand-typed text for the robot's set-points: it never fails,
// and what it says is a property of the frames, not of where the text stops: a message ended
// by a line break and followed by another keeps its moving set-points, and a stop frame after
// it makes a text with no set-points a stop.
#include "channels/set_point_frames.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using torvane::SetPointContent;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    const std::string_view first = text.substr(0, cut);
    const std::string_view second = text.substr(cut);

    const SetPointContent whole = torvane::SetPointsIn(text);
    const SetPointContent before = torvane::SetPointsIn(first);
    const SetPointContent after = torvane::SetPointsIn(second);
    const std::string joined = std::string(first) + "\n" + std::string(second);
    const SetPointContent both = torvane::SetPointsIn(joined);
    Require(whole == SetPointContent::None || whole == SetPointContent::Stop ||
            whole == SetPointContent::Moving);
    // A line break ends every frame under way, so each half keeps what it says on its own.
    if (before == SetPointContent::Moving || after == SetPointContent::Moving)
        Require(both == SetPointContent::Moving);
    else if (before == SetPointContent::Stop || after == SetPointContent::Stop)
        Require(both == SetPointContent::Stop);
    else
        Require(both == SetPointContent::None);

    const SetPointContent stopped = torvane::SetPointsIn(std::string(text) + "\nS00FF0000");
    Require(stopped ==
            (whole == SetPointContent::Moving ? SetPointContent::Moving : SetPointContent::Stop));
    return 0;
}
