/*
 * Turns the telemetry history into CSV text, one row per sample time and one column per channel.
 * The column list is built first and fixes order, heading and conversion; the writer then merges
 * the channels' series by time, with one cursor per column. Text gathers in a buffer that goes to
 * the sink in blocks of whole rows.
 */
#include "channels/history_csv.h"

#include "channels/csv_cells.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace torvane {
namespace {

constexpr std::string_view kFirstColumns = "VMN";

} // namespace

std::vector<CsvColumn> MappedCsvColumns(const TelemetryHistory& history, const ChannelMap& map) {
    std::vector<char> order;
    for (const char channel : kFirstColumns)
        if (history.Series(channel))
            order.push_back(channel);
    for (const char channel : history.Channels())
        if (kFirstColumns.find(channel) == std::string_view::npos)
            order.push_back(channel);
    const ChannelLabels labels = map.Labels();
    std::vector<CsvColumn> columns;
    for (const char channel : order) {
        const std::optional<ChannelLabel> label = labels(channel);
        CsvColumn column{channel, ChannelHeaderText(channel, label)};
        // A conversion that changes nothing leaves the column unscaled, so its raw values are
        // written as integers.
        if (label && (label->scale != 1.0 || label->offset != 0.0)) {
            column.scale = label->scale;
            column.offset = label->offset;
            column.scaled = true;
        }
        columns.push_back(std::move(column));
    }
    return columns;
}

void WriteHistoryCsv(const TelemetryHistory& history, const std::vector<CsvColumn>& columns,
                     HistoryMicros origin, const std::function<void(std::string_view)>& sink) {
    std::string out = "time_s";
    for (const CsvColumn& column : columns) {
        out.push_back(',');
        AppendCsvCell(out, column.name);
    }
    out.push_back('\n');

    std::vector<const SampleSeries*> series;
    // Each cursor is an index into its series, so the history must not change until writing ends.
    std::vector<std::size_t> next(columns.size(), 0);
    for (const CsvColumn& column : columns)
        series.push_back(history.Series(column.channel));

    for (;;) {
        // The earliest sample not written yet, over all columns.
        HistoryMicros time = std::numeric_limits<HistoryMicros>::max();
        bool any = false;
        for (std::size_t at = 0; at < columns.size(); ++at) {
            if (series[at] && next[at] < series[at]->Size()) {
                time = std::min(time, series[at]->At(next[at]).time);
                any = true;
            }
        }
        if (!any)
            break;
        out += SecondsText(time - origin);
        for (std::size_t at = 0; at < columns.size(); ++at) {
            out.push_back(',');
            if (!series[at] || next[at] >= series[at]->Size())
                continue;
            const HistorySample sample = series[at]->At(next[at]);
            // The cell stays empty, its comma already written. With one column at 0 and 20 and
            // another at 10 and 20, rows 0 and 10 hold one value each and row 20 holds both. Two
            // samples of one channel at the same time take two rows.
            if (sample.time != time)
                continue;
            // Moves on before the value is checked: a result that is not finite leaves an empty
            // cell, and without this step the loop would meet the same sample forever.
            ++next[at];
            if (!columns[at].scaled) {
                AppendInteger(out, sample.value);
            } else if (const double shown = sample.value * columns[at].scale + columns[at].offset;
                       std::isfinite(shown)) {
                AppendReal(out, shown);
            }
        }
        out.push_back('\n');
        // The sink must use or copy the text during the call, as the buffer is then cleared.
        if (out.size() >= kCsvFlushBytes) {
            sink(out);
            out.clear();
        }
    }
    // Sends the last partial block, or just the header when there are no samples.
    if (!out.empty())
        sink(out);
}

} // namespace torvane
