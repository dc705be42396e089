// The [stream] section: three keys, read from the map's kept section, written into the map or
// into the file's text.
#include "channels/stream_settings.h"

#include "channels/ascii_case.h"
#include "channels/channel_map_file.h"

#include <array>
#include <charconv>
#include <optional>

namespace torvane {
namespace {

constexpr std::string_view kEnabledKey = "enabled";
constexpr std::string_view kHostKey = "host";
constexpr std::string_view kPortKey = "port";
constexpr std::array<std::string_view, 3> kKeys = {kEnabledKey, kHostKey, kPortKey};

bool IsStreamSection(std::string_view name) {
    return EqualsIgnoringAsciiCase(name, kStreamSection);
}

bool IsStreamKey(std::string_view key) {
    for (std::string_view known : kKeys)
        if (EqualsIgnoringAsciiCase(key, known))
            return true;
    return false;
}

std::optional<std::uint16_t> Port(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::string Entries(const StreamSettings& settings) {
    return std::string(kEnabledKey) + "=" + (settings.enabled ? "yes" : "no") + "\n" +
           std::string(kHostKey) + "=" + settings.host + "\n" + std::string(kPortKey) + "=" +
           std::to_string(settings.port) + "\n";
}

} // namespace

bool IsStreamHost(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7F' || c == '[' || c == ']' ||
            c == ';' || c == '#')
            return false;
    return true;
}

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
                if (const std::optional<std::uint16_t> port = Port(value))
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
    ForeignSection* first = nullptr;
    for (ForeignSection& section : map.foreignSections) {
        if (!IsStreamSection(section.name))
            continue;
        std::erase_if(section.entries, [](const auto& entry) { return IsStreamKey(entry.first); });
        if (!first)
            first = &section;
    }
    if (!first)
        first = &map.foreignSections.emplace_back(ForeignSection{std::string(kStreamSection), {}});
    first->entries.insert(first->entries.begin(),
                          {{std::string(kEnabledKey), settings.enabled ? "yes" : "no"},
                           {std::string(kHostKey), settings.host},
                           {std::string(kPortKey), std::to_string(settings.port)}});
}

std::string WithStreamSettings(std::string_view fileText, const StreamSettings& settings) {
    std::string text;
    text.reserve(fileText.size() + 64);
    bool inStream = false;
    bool written = false;
    // Lines as the map's reader splits them: at line feeds, blanks and CR trimmed.
    while (!fileText.empty()) {
        const std::size_t end = fileText.find('\n');
        const std::size_t next = end == std::string_view::npos ? fileText.size() : end + 1;
        const std::string_view whole = fileText.substr(0, next);
        const std::string_view line = TrimmedIniText(fileText.substr(0, end));
        fileText.remove_prefix(next);

        if (!line.empty() && line.front() == '[') {
            const bool header = line.size() >= 2 && line.back() == ']';
            inStream = header && IsStreamSection(TrimmedIniText(line.substr(1, line.size() - 2)));
            text += whole;
            if (inStream && !written) {
                if (text.back() != '\n')
                    text += '\n';
                text += Entries(settings);
                written = true;
            }
            continue;
        }
        const std::size_t equals = line.find('=');
        const bool comment = !line.empty() && (line.front() == ';' || line.front() == '#');
        if (inStream && !comment && equals != std::string_view::npos &&
            IsStreamKey(TrimmedIniText(line.substr(0, equals))))
            continue; // replaced by the entries written below the header
        text += whole;
    }
    if (!written) {
        if (!text.empty())
            text += text.back() == '\n' ? "\n" : "\n\n";
        text += "[" + std::string(kStreamSection) + "]\n" + Entries(settings);
    }
    return text;
}

} // namespace torvane
