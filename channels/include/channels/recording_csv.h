// The frames of a recording as CSV: what a replay would decode, one row per frame, for a
// spreadsheet or a script. Received chunks go through a fresh decoder per link, as in a
// replay; datagrams the live sender check ignored, and sent messages, give no rows.
// The first five columns are the recording's own, and stay where scripts expect them; the
// channel map's name, unit and shown value follow.
#pragma once

#include "channels/channel_labels.h"
#include "channels/recording_format.h"
#include "channels/recording_stream.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace torvane {

// The first row of the CSV.
inline constexpr std::string_view kRecordingCsvHeader =
    "time,link,channel,value,marker,name,unit,shown\n";

// Appends the header row and a row per decoded frame to `out`: the time in seconds from the
// start of the recording (six decimals, the point as separator), the link (serial, udp), the
// channel letter, the raw value and the marker, as decimal numbers; then the channel's name and
// unit as `labels` give them (empty when they give none) and its shown value (raw * scale +
// offset; the raw value for a channel without a label; empty when the conversion overflows).
// A recording cut in its last line is taken up to its last whole line. Returns the first error
// of the recording, where the writing stops.
std::optional<RecordingReadError> AppendFramesCsv(std::string_view recording, std::string& out,
                                                  const ChannelLabels& labels = NoChannelLabels);

// The same rows for a recording read from `reader`, handed to `write` a few tens of KiB at a
// time, so that memory holds no more than that whatever the recording's size.
std::optional<RecordingReadError> WriteFramesCsv(RecordingStreamReader& reader,
                                                 const std::function<void(std::string_view)>& write,
                                                 const ChannelLabels& labels = NoChannelLabels);

} // namespace torvane
