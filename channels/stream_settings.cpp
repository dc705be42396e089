// The [stream] section: three keys, read from the map's kept section and written into it.
#include "channels/stream_settings.h"

#include "channels/ascii_case.h"
#include "channels/channel_map_file.h"

#include <charconv>
#include <optional>

namespace torvane {
namespace {

// Matched in any case when read; this spelling is used when a key is written for the first time.
constexpr std::string_view kEnabledKey = "enabled";
constexpr std::string_view kHostKey = "host";
constexpr std::string_view kPortKey = "port";

bool IsStreamSection(std::string_view name) {
    return EqualsIgnoringAsciiCase(name, kStreamSection);
}

} // namespace

// The whole text must be the number: "80x", " 80" and "-1" are refused, and so is a number too
// large for `unsigned`, which from_chars reports as an error.
std::optional<std::uint16_t> ReadIniPort(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// The cast keeps bytes above 0x7F from being negative where char is signed, which would refuse
// them as control characters. Brackets are refused, so "::1" passes and "[::1]" does not.
bool IsStreamHost(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7F' || c == '[' || c == ']' ||
            c == ';' || c == '#')
            return false;
    return true;
}

// A bad value adds a problem and leaves the setting as it was, so reading goes on. When a key is
// repeated, within a section or across several [stream] sections, the last valid value wins.
StreamSettingsReading ReadStreamSettings(const ChannelMap& map) {
    StreamSettingsReading reading;
    StreamSettings& settings = reading.settings;
    const auto expects = [&](std::string_view key, std::string_view what, std::string_view value) {
        reading.problems.push_back("[stream] " + InQuotes(key) + " expects " + std::string(what) +
                                   ", not " + InQuotes(value));
    };
    for (const ForeignSection& section : map.foreignSections) {
        if (!IsStreamSection(section.name))
            continue;
        for (const auto& [key, value] : section.entries) {
            if (EqualsIgnoringAsciiCase(key, kEnabledKey)) {
                if (const std::optional<bool> on = IniYesNo(value))
                    settings.enabled = *on;
                else
                    expects(key, "yes or no", value);
            } else if (EqualsIgnoringAsciiCase(key, kHostKey)) {
                if (IsStreamHost(value))
                    settings.host = value;
                else
                    expects(key, "a host name or address such as 127.0.0.1", value);
            } else if (EqualsIgnoringAsciiCase(key, kPortKey)) {
                if (const std::optional<std::uint16_t> port = ReadIniPort(value))
                    settings.port = *port;
                else
                    expects(key, "a port from 1 to 65535", value);
            } else {
                reading.problems.push_back("unknown key " + InQuotes(key) + " in [stream]");
            }
        }
    }
    return reading;
}

void PutStreamSettings(ChannelMap& map, const StreamSettings& settings) {
    PutSectionEntries(map, kStreamSection,
                      {{kEnabledKey, settings.enabled ? "yes" : "no"},
                       {kHostKey, settings.host},
                       {kPortKey, std::to_string(settings.port)}});
}

// Changes values in place, so other keys, the order of entries and the spelling of existing names
// are kept.
void PutSectionEntries(ChannelMap& map, std::string_view sectionName,
                       const std::vector<std::pair<std::string_view, std::string>>& values) {
    const auto isSection = [&](const ForeignSection& section) {
        return EqualsIgnoringAsciiCase(section.name, sectionName);
    };
    ForeignSection* first = nullptr;
    for (ForeignSection& section : map.foreignSections)
        if (isSection(section) && !first)
            first = &section;
    // Taken after the section is added, and no section is added later, so the pointer holds for
    // the appends below.
    if (!first)
        first = &map.foreignSections.emplace_back(ForeignSection{std::string(sectionName), {}});
    for (const auto& [key, value] : values) {
        bool found = false;
        for (ForeignSection& section : map.foreignSections) {
            if (!isSection(section))
                continue;
            for (auto& [name, old] : section.entries)
                if (EqualsIgnoringAsciiCase(name, key)) {
                    old = value; // every entry of the key, so no older one wins when read
                    found = true;
                }
        }
        // A key found in no matching section goes into the first one. With two [stream] sections
        // and `port` just in the second, the port is changed there and a missing `host` is added
        // to the first.
        if (!found)
            first->entries.emplace_back(key, value);
    }
}

} // namespace torvane
