// Fuzzes the stream's [stream] section in channels.ini text and the stream's JSON: any text
// saved with the settings reads them back, keeps the rest of its sections as they were, and
// takes them a second time without change; any text as channel names gives datagrams under the
// limit, each one object holding no raw control character.
#include "channels/ascii_case.h"
#include "channels/channel_map_file.h"
#include "channels/stream_json.h"
#include "channels/stream_settings.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

void CheckSettings(std::string_view text) {
    using namespace torvane;
    const ChannelMap defaults = ChannelMap::Defaults();
    const StreamSettings settings{text.size() % 2 == 0, "robot-" + std::to_string(text.size()),
                                  static_cast<std::uint16_t>(1 + text.size() % 65535)};
    const ChannelMapReading before = ReadChannelMap(text, defaults);
    const auto saved = [&](std::string_view file, const ChannelMap& map) {
        ChannelMap changed = map;
        PutStreamSettings(changed, settings);
        return EditChannelMapText(file, map, changed, defaults);
    };
    const std::string written = saved(text, before.map);
    const ChannelMapReading after = ReadChannelMap(written, defaults);
    Require(ReadStreamSettings(after.map).settings == settings);
    // Everything but the stream's sections reads as it did.
    ChannelMap beforeMap = before.map;
    ChannelMap afterMap = after.map;
    for (ChannelMap* map : {&beforeMap, &afterMap})
        std::erase_if(map->foreignSections, [](const ForeignSection& section) {
            return EqualsIgnoringAsciiCase(section.name, kStreamSection);
        });
    Require(beforeMap == afterMap);
    Require(saved(written, after.map) == written);
}

void CheckJson(std::string_view text) {
    using namespace torvane;
    ChannelMap map = ChannelMap::Defaults();
    StreamTick tick;
    std::size_t i = 0;
    for (char letter : kChannelLetters) {
        const std::size_t length =
            text.empty() ? 0 : static_cast<unsigned char>(text[i % text.size()]);
        map.Find(letter)->name = std::string(text.substr(std::min(i, text.size()), length));
        tick.Add(letter, static_cast<double>(i) * 1e-3 - 0.01, 1.0);
        i += 7;
    }
    for (const std::string& datagram : tick.Encode(StreamFieldNames(map))) {
        Require(datagram.size() < kStreamDatagramLimit);
        Require(datagram.front() == '{' && datagram.back() == '}');
        for (char c : datagram)
            Require(static_cast<unsigned char>(c) >= 0x20);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckSettings(text);
    CheckJson(text);
    return 0;
}
