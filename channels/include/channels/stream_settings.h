// The live stream's settings, kept in channels.ini's [stream] section beside the channels they
// stream (config.ini keeps its own keys):
//
//   [stream]
//   enabled=yes
//   host=127.0.0.1
//   port=9870
//
// The channel map's reader keeps the section as one it does not know (ForeignSection); these
// functions read the settings from it and put them into it.
#pragma once

#include "channels/channel_map.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvane {

inline constexpr std::string_view kStreamSection = "stream";
// PlotJuggler's UDP server listens here unless told otherwise.
inline constexpr std::uint16_t kDefaultStreamPort = 9870;

struct StreamSettings {
    bool enabled = false; // off until the operator turns it on
    std::string host = "127.0.0.1";
    std::uint16_t port = kDefaultStreamPort;

    friend bool operator==(const StreamSettings&, const StreamSettings&) = default;
};

// A host is one word of printable characters, none of the file's own ("[", "]", ";", "#").
bool IsStreamHost(std::string_view text);

struct StreamSettingsReading {
    StreamSettings settings;
    std::vector<std::string> problems; // entries skipped, and why; empty when all was understood
};

// The settings of the map's [stream] section (any case of the name; a section met twice reads
// as one, later entries win); what it does not set, or sets wrongly, keeps its default.
StreamSettingsReading ReadStreamSettings(const ChannelMap& map);

// Puts `settings` into the map's [stream] sections as an operator would edit them: a key's
// entries take the new value where they stand, a key not there yet goes at the end of the first
// section, and a map without one gets the section. Other entries and sections stay; saved with
// EditChannelMapText, only the changed lines of the file change.
void PutStreamSettings(ChannelMap& map, const StreamSettings& settings);

// The same for any section of the map kept as foreign: each key's entries take its value, a key
// not there yet goes at the end of the first such section, a map without one gets it.
void PutSectionEntries(ChannelMap& map, std::string_view section,
                       const std::vector<std::pair<std::string_view, std::string>>& values);

// A port in a setting: 1 to 65535, digits only.
std::optional<std::uint16_t> ReadIniPort(std::string_view text);

} // namespace torvane
