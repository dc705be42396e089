// The frames of a recording as CSV: what a replay would decode, one row per frame, for a
// spreadsheet or a script. Received chunks go through a fresh decoder per link, as in a
// replay; datagrams the live sender check ignored, and sent messages, give no rows.
#pragma once

#include "channels/recording_format.h"
#include "channels/recording_stream.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace torvane {

// The first row of the CSV.
inline constexpr std::string_view kRecordingCsvHeader = "time,link,channel,value,marker\n";

// Appends the header row and a row per decoded frame to `out`: the time in seconds from the
// start of the recording (six decimals, the point as separator), the link (serial, udp), the
// channel letter, the value and the marker, as decimal numbers. A recording cut in its last
// line is taken up to its last whole line. Returns the first error of the recording, where
// the writing stops.
std::optional<RecordingReadError> AppendFramesCsv(std::string_view recording, std::string& out);

// The same rows for a recording read from `reader`, handed to `write` a few tens of KiB at a
// time, so that memory holds no more than that whatever the recording's size.
std::optional<RecordingReadError>
WriteFramesCsv(RecordingStreamReader& reader, const std::function<void(std::string_view)>& write);

} // namespace torvane
