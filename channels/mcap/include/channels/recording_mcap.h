// A recording as an MCAP file (docs/mcap.md): a JSON message per decoded frame on a channel per
// link and channel letter (/serial/V, /udp/V), and the received chunks and sent messages with
// their bytes exact (/serial/received, /udp/received, /udp/ignored, /serial/sent, /udp/sent).
// Received chunks go through a fresh decoder per link, as in a replay. Every message's log and
// publish time is its record's wall-clock time: the recording's start plus the record's time.
// Exported with a channel map, the alarms the recording raises under it are a topic of their
// own (/alarms), timed as a replay of the recording raises them.
#pragma once

#include "channels/channel_labels.h"
#include "channels/channel_map.h"
#include "channels/link_health.h"
#include "channels/mcap_writer.h"
#include "channels/recording_stream.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace torvane {

inline constexpr std::string_view kFrameSchemaName = "torvane.Frame";
inline constexpr std::string_view kFrameSchemaEncoding = "jsonschema";
inline constexpr std::string_view kFrameMessageEncoding = "json";
// Bytes as they were received or sent, with no schema: a message's data is the bytes.
inline constexpr std::string_view kBytesMessageEncoding = "x-torvane-bytes";

inline constexpr std::string_view kAlarmTopic = "/alarms";
inline constexpr std::string_view kAlarmSchemaName = "torvane.Alarm";

// The frame schema's JSON Schema text.
std::string_view FrameJsonSchema();

// A frame's fields as the frame schema has them, without the braces: "value":..,"raw":..,
// "marker":..,"unit":"..".
void AppendFrameFields(std::string& out, const std::optional<ChannelLabel>& label, std::int32_t raw,
                       std::int32_t marker);

// What an export names, converts and watches the channels by: the channel map, and the stale
// time after which a link with no frame raises its Stale alarm.
struct McapChannelSettings {
    ChannelMap map;
    std::chrono::steady_clock::duration staleAfter = LinkHealth::kDefaultStaleAfter;
};

// Nanoseconds since the Unix epoch of a record `offsetMicros` after `start`; times before the
// epoch are 0, times past the last a uint64 holds (the year 2554) are that last one.
McapTime RecordWallTimeNanos(RecordingWallTime start, std::int64_t offsetMicros);

// Writes every record of the recording to `writer` (not finished: the caller finishes it).
// Returns the recording's first error, where the writing stops; a cut last line is as the
// reader was asked to take it.
std::optional<RecordingReadError> WriteRecordingMcap(RecordingStreamReader& reader,
                                                     McapWriter& writer,
                                                     const ChannelLabels& labels = NoChannelLabels);
// The same with the channels named and converted by `settings.map`, and with the alarms the
// recording raises under it and the stale time, each firing and clearing a message on /alarms
// (RecordingAlarmFeed: as a replay raises them). A recording that raises none has no /alarms.
std::optional<RecordingReadError> WriteRecordingMcap(RecordingStreamReader& reader,
                                                     McapWriter& writer,
                                                     const McapChannelSettings& settings);

} // namespace torvane
