// Fuzzes the channel map file reader: any text reads without failing, and what it read,
// written and read again, is the same map, without problems, and writes the same text. Saving
// a changed map into any text edits it so that it reads as the changed map, and saving an
// unchanged one leaves the text byte for byte.
#include "channels/channel_map_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

// Changes the map as an operator might, chosen by the input's bytes.
torvane::ChannelMap Changed(torvane::ChannelMap map, const torvane::ChannelMap& defaults,
                            std::string_view text) {
    using namespace torvane;
    constexpr std::size_t kChanges = 16;
    for (std::size_t i = 0; i < text.size() && i < kChanges; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const char letter = kChannelLetters[byte % kChannelCount];
        ChannelSettings& channel = *map.Find(letter);
        switch (byte % 7) {
        case 0:
            channel.name = "name " + std::to_string(i);
            break;
        case 1:
            channel.scale = 1.0 + static_cast<double>(i) / 4.0;
            break;
        case 2:
            channel.low.reset();
            break;
        case 3:
            channel.plotted = !channel.plotted;
            break;
        case 4:
            channel.axis = channel.axis == PlotAxis::Left ? PlotAxis::Right : PlotAxis::Left;
            break;
        case 5:
            channel = *defaults.Find(letter); // every setting back at its default
            break;
        default:
            map.linkAlarms.stale = !map.linkAlarms.stale;
            break;
        }
    }
    return map;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torvane;
    static const ChannelMap defaults = ChannelMap::Defaults(kDefaultBatteryFactor, 11.0);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const ChannelMapReading reading = ReadChannelMap(text, defaults);
    for (const ChannelMapProblem& problem : reading.problems)
        Require(problem.line >= 1 && problem.line <= size && !problem.message.empty());

    const std::string written = WriteChannelMap(reading.map, defaults);
    const ChannelMapReading again = ReadChannelMap(written, defaults);
    Require(again.problems.empty());
    Require(again.map == reading.map);
    Require(WriteChannelMap(again.map, defaults) == written);

    Require(EditChannelMapText(text, reading.map, reading.map, defaults) == text);
    const ChannelMap changed = Changed(reading.map, defaults, text);
    Require(
        ReadChannelMap(EditChannelMapText(text, reading.map, changed, defaults), defaults).map ==
        changed);
    return 0;
}
