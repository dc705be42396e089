// What the live view serves, as topics of JSON messages with a JSON Schema each:
//   /serial/<channel>, /udp/<channel>  a decoded frame (torvane.Frame): the shown value, the raw
//                                      value, the marker, the unit and the link; one channel per
//                                      link and channel seen, named as the live stream names it
//   /alarms                            each firing and clearing (torvane.Alarm, as in MCAP)
//   /links                             the links' health (torvane.LinkHealth)
//   /commands                          what the console sent (torvane.Command)
// Message times are wall-clock times in nanoseconds since 1970, as in the MCAP export.
#pragma once

#include "channels/channel_labels.h"
#include "channels/channel_map.h"
#include "channels/foxglove_protocol.h"
#include "channels/link_health.h"
#include "channels/recording_format.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvane {

inline constexpr std::string_view kLinksTopic = "/links";
inline constexpr std::string_view kCommandsTopic = "/commands";

std::string_view RecordLinkName(RecordLink link); // "serial", "udp"

// The channel of `letter` on `link` under `map`: its topic named by StreamChannelNames (unique
// and valid UTF-8), its schema giving its name, letter, link and unit. `id` is the server's.
FoxgloveChannel FoxgloveFrameChannel(const ChannelMap& map, RecordLink link, char letter);
// The topics that are not channels of telemetry.
FoxgloveChannel FoxgloveAlarmChannel();
FoxgloveChannel FoxgloveLinksChannel();
FoxgloveChannel FoxgloveCommandsChannel();

// A frame's message: the MCAP export's frame fields and its link.
void AppendFoxgloveFrame(std::string& out, RecordLink link,
                         const std::optional<ChannelLabel>& label, std::int32_t raw,
                         std::int32_t marker);

// One link's health as the status bar shows it.
struct FoxgloveLinkHealth {
    RecordLink link = RecordLink::Serial;
    LinkHealthFigures figures;
    std::uint64_t droppedCharacters = 0;
    std::uint64_t ignoredDatagrams = 0;
    bool waitingForDevice = false;
};
void AppendFoxgloveLinkHealth(std::string& out, const FoxgloveLinkHealth& health);

// A message the console sent on `link`: its text (a bad byte as U+FFFD).
void AppendFoxgloveCommand(std::string& out, RecordLink link, std::string_view bytes);

} // namespace torvane
