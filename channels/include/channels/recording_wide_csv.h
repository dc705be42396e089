// The frames of a recording as a wide CSV, the shape a spreadsheet or PlotJuggler's CSV loader
// opens directly: a time column in seconds from the start, then one column per channel that has
// frames (link and letter, name and unit when the labels give them), one row per instant with
// the cells of the channels that arrived then and the others empty. A channel arriving twice in
// one instant starts a second row with the same time. Received chunks go through a fresh decoder
// per link, as in a replay; ignored datagrams and sent messages give no cells.
// The columns are known only once the whole recording was decoded, so the export reads it twice:
// once for the columns, once for the rows; memory holds one row, whatever the file's size.
#pragma once

#include "channels/channel_labels.h"
#include "channels/recording_stream.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

struct WideCsvColumn {
    RecordLink link = RecordLink::Serial;
    char letter = 0;
    bool operator==(const WideCsvColumn&) const = default;
};

// The channels with frames, serial before udp, each link's by letter. Returns the recording's
// first error, where the reading stops.
std::optional<RecordingReadError> CollectWideCsvColumns(RecordingStreamReader& reader,
                                                        std::vector<WideCsvColumn>& columns);

// The header cell of a column: "serial/V", or with a label "serial/V battery [V]"; quoted as
// CSV needs when the label holds a comma, a quote or a line end.
std::string WideCsvHeaderCell(const WideCsvColumn& column,
                              const std::optional<ChannelLabel>& label);

// Receives the CSV text in whole rows, a piece at a time.
using CsvSink = std::function<void(std::string_view text)>;

// Writes the header row and the rows of `columns`' frames; frames of other channels are left
// out. Returns the recording's first error, where the writing stops.
std::optional<RecordingReadError> WriteWideCsv(RecordingStreamReader& reader,
                                               const std::vector<WideCsvColumn>& columns,
                                               const ChannelLabels& labels, const CsvSink& sink);

} // namespace torvane
