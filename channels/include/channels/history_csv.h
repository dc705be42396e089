// The kept telemetry history as comma-separated text a spreadsheet loads directly: a header
// row, the time in seconds, then one column per channel; '.' as the decimal point whatever the
// regional settings, and an empty cell where a channel had no sample at that time.
#pragma once

#include "channels/channel_map.h"
#include "channels/telemetry_history.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

struct CsvColumn {
    char channel = '\0';
    std::string name;   // the header cell's text
    double scale = 1.0; // a scaled column is written as a real number, a raw one as an integer
    bool scaled = false;
    double offset = 0.0; // shown = raw * scale + offset, for a scaled column
};

// Header and rows, handed to `sink` in pieces of whole lines ending in "\n". Rows go in time
// order; samples of several channels at the same time share a row. Times are seconds after
// `origin`, to the microsecond.
// A column for every channel kept, V, M and N first and the others in the order first seen, each
// headed by its letter, name and unit ("V Battery [V]") and converted as `map` says; a channel
// the map leaves raw stays an integer column.
std::vector<CsvColumn> MappedCsvColumns(const TelemetryHistory& history, const ChannelMap& map);

void WriteHistoryCsv(const TelemetryHistory& history, const std::vector<CsvColumn>& columns,
                     HistoryMicros origin, const std::function<void(std::string_view)>& sink);

} // namespace torvane
