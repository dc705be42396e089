// The channel map's own INI file (channels.ini, beside config.ini): read from text and written
// to text here; putting the text in a file is the caller's job. See docs/channels.md.
#pragma once

#include "channels/channel_map.h"
#include "channels/ini_line.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

// An entry the reader skipped, and why.
struct ChannelMapProblem {
    std::size_t line = 0; // 1 for the first line
    std::string message;

    friend bool operator==(const ChannelMapProblem&, const ChannelMapProblem&) = default;
};

struct ChannelMapReading {
    ChannelMap map;
    std::vector<ChannelMapProblem> problems; // in line order; empty when all was understood
};

// Reads the file's text over `defaults`: what the file does not set keeps its default. A
// malformed line is reported and skipped; the reading always goes on to the end.
ChannelMapReading ReadChannelMap(std::string_view text, const ChannelMap& defaults);

// The file's text for `map`: only the settings that differ from `defaults`, channels in the
// order G-Z, g-z, keys in a fixed order, then the sections kept from reading. Reading it over
// the same defaults gives `map` back.
std::string WriteChannelMap(const ChannelMap& map, const ChannelMap& defaults);

// channels.ini's text once the map went from `before` to `after`: only the settings that
// changed are edited in it (see EditIniText), so the operator's comments, order, line ends and
// entries this version does not know stay as they were. A channel or [alarms] setting back at
// its default is deleted; a kept section's entries are edited key by key. Reading the result
// over `defaults` gives `after` when `text` read as `before`.
std::string EditChannelMapText(std::string_view text, const ChannelMap& before,
                               const ChannelMap& after, const ChannelMap& defaults);

// "yes", "true", "on", "1" or their opposites, in any case; nothing for anything else.
std::optional<bool> IniYesNo(std::string_view text);

// `text` in double quotes, as the file's problem reports quote keys and values; past
// kLongestQuote bytes only its start, followed by "...", so a huge malformed line stays a short
// report.
inline constexpr std::size_t kLongestQuote = 80;
std::string InQuotes(std::string_view text);

} // namespace torvane
