/*
 * Reads the live view's settings out of the channel map's foreign sections and writes them back
 * there. Reading starts from default settings, lets each usable entry replace one and turns each
 * unusable one into a problem text, so the caller gets settings and complaints together. A last
 * check ties address and openness: unless opening to the network is allowed, the address must pass
 * the loopback tests, or the default address takes its place.
 */
#include "channels/live_view_settings.h"

#include "channels/ascii_case.h"
#include "channels/channel_map_file.h"
#include "channels/stream_settings.h"

#include <charconv>
#include <optional>

namespace torvane {
namespace {

constexpr std::string_view kEnabledKey = "enabled";
constexpr std::string_view kAddressKey = "address";
constexpr std::string_view kPortKey = "port";
constexpr std::string_view kOpenKey = "open_to_network";

bool IsIpv4Loopback(std::string_view address) {
    int parts = 0;
    int first = -1;
    while (!address.empty()) {
        unsigned value = 0;
        const auto [end, error] =
            std::from_chars(address.data(), address.data() + address.size(), value);
        if (error != std::errc() || end == address.data() || value > 255)
            return false;
        if (first < 0)
            first = static_cast<int>(value);
        ++parts;
        address.remove_prefix(static_cast<std::size_t>(end - address.data()));
        if (address.empty())
            break;
        if (address.front() != '.' || address.size() == 1)
            return false;
        address.remove_prefix(1);
    }
    return parts == 4 && first == 127;
}

// ::1 with any number of zero groups, leading zeros and "::".
bool IsIpv6Loopback(std::string_view address) {
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    if (address.empty() || address.back() != '1')
        return false;
    std::size_t ones = 0;
    int groups = 0;
    bool compressed = false;
    std::size_t digits = 0;
    for (std::size_t i = 0; i < address.size(); ++i) {
        const char c = address[i];
        if (c == ':') {
            if (i + 1 < address.size() && address[i + 1] == ':') {
                if (compressed)
                    return false;
                compressed = true;
                ++i;
            }
            if (digits > 0)
                ++groups;
            digits = 0;
        } else if (c == '0' || c == '1') {
            if (c == '1') {
                // A 1 may stand only as the very last character, so 1::1 fails here at its first
                // digit.
                if (i + 1 != address.size())
                    return false;
                ++ones;
            }
            if (++digits > 4)
                return false;
        } else {
            return false;
        }
    }
    if (digits > 0)
        ++groups;
    // "::1" counts one group beside the gap, within the 7 allowed; "0:0:0:0:0:0:0:1" counts the
    // full 8 without one. A bare "1" has one group and no gap, and fails.
    return ones == 1 && (compressed ? groups <= 7 : groups == 8);
}

} // namespace

// Names are not resolved: a host name other than localhost counts as open to the network, even if
// it leads to this machine.
bool IsLoopbackAddress(std::string_view address) {
    return EqualsIgnoringAsciiCase(address, "localhost") || IsIpv4Loopback(address) ||
           IsIpv6Loopback(address);
}

LiveViewSettingsReading ReadLiveViewSettings(const ChannelMap& map) {
    LiveViewSettingsReading reading;
    LiveViewSettings& settings = reading.settings;
    // Only records the problem; the setting keeps the value it had, be it the default or one from
    // an earlier entry.
    const auto expects = [&](std::string_view key, std::string_view what, std::string_view value) {
        reading.problems.push_back("[live_view] " + InQuotes(key) + " expects " +
                                   std::string(what) + ", not " + InQuotes(value));
    };
    // Sections of the same name are all read in turn, so the last usable entry of a repeated key
    // wins.
    for (const ForeignSection& section : map.foreignSections) {
        if (!EqualsIgnoringAsciiCase(section.name, kLiveViewSection))
            continue;
        for (const auto& [key, value] : section.entries) {
            if (EqualsIgnoringAsciiCase(key, kEnabledKey) ||
                EqualsIgnoringAsciiCase(key, kOpenKey)) {
                bool& flag = EqualsIgnoringAsciiCase(key, kEnabledKey) ? settings.enabled
                                                                       : settings.openToNetwork;
                if (const std::optional<bool> on = IniYesNo(value))
                    flag = *on;
                else
                    expects(key, "yes or no", value);
            } else if (EqualsIgnoringAsciiCase(key, kAddressKey)) {
                if (IsStreamHost(value))
                    settings.address = value;
                else
                    expects(key, "an address such as 127.0.0.1", value);
            } else if (EqualsIgnoringAsciiCase(key, kPortKey)) {
                if (const std::optional<std::uint16_t> port = ReadIniPort(value))
                    settings.port = *port;
                else
                    expects(key, "a port from 1 to 65535", value);
            } else {
                reading.problems.push_back("unknown key " + InQuotes(key) + " in [live_view]");
            }
        }
    }
    if (!settings.openToNetwork && !IsLoopbackAddress(settings.address)) {
        reading.problems.push_back("[live_view] " + InQuotes(kAddressKey) + " " +
                                   InQuotes(settings.address) +
                                   " is open to the network, which needs open_to_network=yes");
        settings.address = kDefaultLiveViewAddress;
    }
    return reading;
}

// Hands over all four keys, those at their defaults too, under the same names the reading matches.
void PutLiveViewSettings(ChannelMap& map, const LiveViewSettings& settings) {
    PutSectionEntries(map, kLiveViewSection,
                      {{kEnabledKey, settings.enabled ? "yes" : "no"},
                       {kAddressKey, settings.address},
                       {kPortKey, std::to_string(settings.port)},
                       {kOpenKey, settings.openToNetwork ? "yes" : "no"}});
}

} // namespace torvane
