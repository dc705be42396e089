// The live view's settings (the foxglove.websocket.v1 server), kept in channels.ini's
// [live_view] section beside the live stream's [stream]:
//
//   [live_view]
//   enabled=yes
//   address=127.0.0.1
//   port=8765
//   open_to_network=no
//
// It listens on loopback unless the operator opened it to the network: an address that is not
// loopback is taken only with open_to_network=yes, so no edit of the address alone exposes the
// telemetry to other machines.
#pragma once

#include "channels/channel_map.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

inline constexpr std::string_view kLiveViewSection = "live_view";
// Foxglove's own default for a foxglove.websocket.v1 connection.
inline constexpr std::uint16_t kDefaultLiveViewPort = 8765;
inline constexpr std::string_view kDefaultLiveViewAddress = "127.0.0.1";

struct LiveViewSettings {
    bool enabled = false; // off until the operator turns it on
    std::string address{kDefaultLiveViewAddress};
    std::uint16_t port = kDefaultLiveViewPort;
    bool openToNetwork = false;

    friend bool operator==(const LiveViewSettings&, const LiveViewSettings&) = default;
};

// Whether `address` names this machine alone: 127.0.0.0/8 written as four numbers, ::1 in any
// spelling of it, "localhost".
bool IsLoopbackAddress(std::string_view address);

struct LiveViewSettingsReading {
    LiveViewSettings settings;
    std::vector<std::string> problems; // entries skipped, and why
};

// The settings of the map's [live_view] sections (any case; later entries win); what is not
// set, or set wrongly, keeps its default. An address that is not loopback without
// open_to_network=yes is a problem and the default address is kept.
LiveViewSettingsReading ReadLiveViewSettings(const ChannelMap& map);

// Puts `settings` into the map's [live_view] sections as PutStreamSettings puts the stream's.
void PutLiveViewSettings(ChannelMap& map, const LiveViewSettings& settings);

} // namespace torvane
