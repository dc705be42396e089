// The history as CSV text, read back as a spreadsheet would: the values fed come back, times in
// seconds, empty cells where a channel had no sample.
#include "channels/history_csv.h"

#include "channels/csv_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace torvane {
namespace history_csv_test {

// Fills a TelemetryHistory, has WriteHistoryCsv turn it into text handed over in pieces, and
// checks the result cell by cell, as exact text and piece by piece. The columns are either written
// by hand or derived from a channel map by MappedCsvColumns, and their order sets the order of the
// cells. The splitter here cuts at every comma and knows nothing of quotes, so the test with a
// quoted header compares the whole text instead.
std::vector<std::string> SplitCells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, ','))
        cells.push_back(cell);
    // getline gives no cell after a final comma. "0.000000,12.34,-50,," yields only four cells,
    // and this adds the empty fifth.
    if (!line.empty() && line.back() == ',')
        cells.emplace_back();
    return cells;
}

std::optional<double> ReadNumber(const std::string& cell) {
    if (cell.empty())
        return std::nullopt;
    double value = 0;
    // from_chars ignores the locale, so the point is always the decimal sign. Requiring end to
    // reach the end of the cell catches trailing characters.
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    EXPECT_TRUE(error == std::errc{} && end == cell.data() + cell.size()) << cell;
    return value;
}

TEST(HistoryCsv, ReadBackGivesTheValuesFed) {
    TelemetryHistory history;
    // V and M share a time; N and G come alone; M goes negative.
    history.Add('V', 1'000'000, 1234);
    history.Add('M', 1'000'000, -50);
    history.Add('N', 1'250'000, 7);
    history.Add('V', 2'000'001, 1200);
    history.Add('G', 3'000'000, 2'147'483'647);
    // The third field is the factor for the raw value: 1234 * 0.01 gives 12.34 volts.
    const std::vector<CsvColumn> columns = {{'V', "V_volts", 0.01, true},
                                            {'M', "M", 1.0, false},
                                            {'N', "N", 1.0, false},
                                            {'G', "G", 1.0, false}};
    std::string text;
    // The third argument is the time that becomes zero. With 1'000'000 taken off, the sample at
    // 1'250'000 microseconds lands at 0.25 seconds.
    WriteHistoryCsv(history, columns, 1'000'000, [&](std::string_view piece) { text += piece; });

    std::istringstream in(text);
    std::string line;
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line))
        rows.push_back(SplitCells(line));
    // A header and one row for each distinct time: five samples at four times, since V and M share
    // the first.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"time_s", "V_volts", "M", "N", "G"}));
    struct Expected {
        double time;
        std::optional<double> v, m, n, g;
    };
    const std::vector<Expected> expected = {
        {0.0, 12.34, -50, std::nullopt, std::nullopt},
        {0.25, std::nullopt, std::nullopt, 7, std::nullopt},
        {1.000001, 12.0, std::nullopt, std::nullopt, std::nullopt},
        {2.0, std::nullopt, std::nullopt, std::nullopt, 2'147'483'647},
    };
    for (std::size_t at = 0; at < expected.size(); ++at) {
        SCOPED_TRACE(at);
        const auto& row = rows[at + 1];
        ASSERT_EQ(row.size(), 5u);
        EXPECT_DOUBLE_EQ(*ReadNumber(row[0]), expected[at].time);
        const std::optional<double> cells[] = {ReadNumber(row[1]), ReadNumber(row[2]),
                                               ReadNumber(row[3]), ReadNumber(row[4])};
        const std::optional<double> wanted[] = {expected[at].v, expected[at].m, expected[at].n,
                                                expected[at].g};
        for (int cell = 0; cell < 4; ++cell) {
            // Presence is compared before the values, so an empty cell is never dereferenced and a
            // 0 written in place of a gap fails.
            ASSERT_EQ(cells[cell].has_value(), wanted[cell].has_value()) << "cell " << cell;
            if (wanted[cell]) {
                EXPECT_DOUBLE_EQ(*cells[cell], *wanted[cell]) << "cell " << cell;
            }
        }
    }
}

// The plot's export names its columns and converts them as the channel map says.
TEST(HistoryCsv, MappedColumnsCarryNamesUnitsAndConversions) {
    ChannelMap map = ChannelMap::Defaults(0.01);
    // A reference into the map, so the edits below reach MappedCsvColumns.
    ChannelSettings& temperature = *map.Find('g');
    temperature.name = "Motor temperature, left";
    temperature.unit = "°C";
    temperature.scale = 0.5;
    temperature.offset = -40;
    TelemetryHistory history;
    // Seen in this order; V, M and N still come first.
    history.Add('q', 0, 7);
    history.Add('g', 0, 100);
    history.Add('M', 0, -5);
    history.Add('V', 500'000, 1234);

    const std::vector<CsvColumn> columns = MappedCsvColumns(history, map);
    struct Expected {
        char channel;
        const char* name;
        bool scaled;
    };
    // Each header is the letter, then the name and the bracketed unit where there are any. q comes
    // before g because it was seen first, and N gets no column because it has no samples.
    const Expected expected[] = {{'V', "V Battery [V]", true},
                                 {'M', "M Motor 0", false},
                                 {'q', "q", false},
                                 {'g', "g Motor temperature, left [°C]", true}};
    // The loop indexes expected by the size of columns, so the sizes must match first.
    ASSERT_EQ(columns.size(), std::size(expected));
    for (std::size_t at = 0; at < columns.size(); ++at) {
        SCOPED_TRACE(at);
        EXPECT_EQ(columns[at].channel, expected[at].channel);
        EXPECT_EQ(columns[at].name, expected[at].name);
        EXPECT_EQ(columns[at].scaled, expected[at].scaled);
    }

    std::string text;
    WriteHistoryCsv(history, columns, 0, [&](std::string_view piece) { text += piece; });
    // g shows 100 * 0.5 - 40 = 10. Its header holds a comma and is therefore quoted, which keeps
    // it one cell.
    EXPECT_EQ(text, "time_s,V Battery [V],M Motor 0,q,\"g Motor temperature, left [°C]\"\n"
                    "0.000000,,-5,7,10\n"
                    "0.500000,12.34,,,\n");
}

TEST(HistoryCsv, LongHistoryComesInWholeLinePieces) {
    TelemetryHistory history;
    constexpr int kSamples = 20'000;
    for (int index = 0; index < kSamples; ++index)
        history.Add('M', index * 1000, index);
    int pieces = 0;
    std::size_t lines = 0;
    WriteHistoryCsv(history, {{'M', "M", 1.0, false}}, 0, [&](std::string_view piece) {
        ++pieces;
        // back() is undefined on an empty view, so this check has to come first. Ending each piece
        // with a newline means no row is split between two calls.
        ASSERT_FALSE(piece.empty());
        EXPECT_EQ(piece.back(), '\n');
        lines += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
    });
    EXPECT_GT(pieces, 1);
    // Samples lie a millisecond apart, so none share a row: 20000 lines and the header.
    EXPECT_EQ(lines, kSamples + 1u);
}

TEST(CsvCells, SecondsText) {
    struct Row {
        HistoryMicros micros;
        const char* text;
    };
    // For -250 the whole seconds are 0, which carries no sign, so the minus has to be written
    // separately.
    for (const Row& row : {Row{0, "0.000000"}, Row{1, "0.000001"}, Row{12'500'000, "12.500000"},
                           Row{-250, "-0.000250"}, Row{-3'000'001, "-3.000001"}})
        EXPECT_EQ(SecondsText(row.micros), row.text) << row.micros;
}

} // namespace history_csv_test
} // namespace torvane
