// Fuzzes the channel map file reader: any text reads without failing, and what it read,
// written and read again, is the same map, without problems, and writes the same text.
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
    return 0;
}
