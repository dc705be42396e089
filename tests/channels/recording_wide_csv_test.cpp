// The wide CSV of a recording: a column per channel with frames, a row per instant, a channel
// arriving twice in an instant starting a second row, labels naming and converting the columns.
#include "channels/recording_wide_csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace torvane {
namespace recording_wide_csv_test {

// A recording's text goes through both passes of the export, and the tests compare the columns,
// the CSV text and the error that come out. WideCsv runs the passes in the order they need: the
// first collects the columns, and the second writes the rows under them. Each pass gets a reader
// of its own over the same text, because the first one has been read to its end. An error in the
// first pass leaves the CSV empty.
constexpr std::string_view kHeader = "torvane-recording 1 start=2026-12-16T09:40:00.000000Z\n";

// Every call gives a source with its own position, so two sources over one text don't disturb each
// other. The text must outlive them.
RecordingSource SourceOf(std::string_view text) {
    return [text](char* data, std::size_t size) mutable {
        const std::size_t count = std::min(size, text.size());
        std::copy_n(text.data(), count, data);
        text.remove_prefix(count);
        return static_cast<std::ptrdiff_t>(count);
    };
}

struct Export {
    std::vector<WideCsvColumn> columns;
    std::string csv;
    std::optional<RecordingReadError> error;
};

Export WideCsv(std::string_view recording, const ChannelLabels& labels = NoChannelLabels) {
    Export result;
    // With blocks of 16 bytes, the lines of these recordings run over several reads.
    // CutLastLine::Ignore drops a last line without its line feed and reports no error.
    RecordingStreamReader first(SourceOf(recording), CutLastLine::Ignore, 16);
    result.error = CollectWideCsvColumns(first, result.columns);
    if (result.error)
        return result;
    RecordingStreamReader second(SourceOf(recording), CutLastLine::Ignore, 16);
    // The text may come in several pieces, so each is appended.
    result.error = WriteWideCsv(second, result.columns, labels,
                                [&](std::string_view text) { result.csv += text; });
    return result;
}

TEST(RecordingWideCsvTest, AColumnPerChannelAndARowPerInstant) {
    // The values are hexadecimal: 000005DC is 1500 and 00000C6E is 3182. The serial frame N starts
    // in the first record as N0000 and ends in the next with 05DD, so its 1501 stands in the row
    // of 1500 microseconds, where it was completed. The tx and udp-ignored records give neither
    // column nor row, and the last line is cut and left out. V arrives twice at 3000, so that
    // instant takes two rows.
    const std::string recording = std::string(kHeader) +
                                  "0 rx serial M000005DC\\r\\nN0000\n"
                                  "0 rx udp 127.0.0.1:4210 V00000C6E\n"
                                  "1500 rx serial 05DD\\r\\n\n"
                                  "2000 tx udp S00FF0000S01FF0000\n"
                                  "2500 rx udp-ignored 192.168.1.40:50123 G00000001\n"
                                  "3000 rx udp 127.0.0.1:4210 V00000C6FV00000C70\n"
                                  "4000 rx serial M0000000";
    const Export result = WideCsv(recording);
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.columns,
              (std::vector<WideCsvColumn>{
                  {RecordLink::Serial, 'M'}, {RecordLink::Serial, 'N'}, {RecordLink::Udp, 'V'}}));
    EXPECT_EQ(result.csv, "time,serial/M,serial/N,udp/V\n"
                          "0.000000,1500,,3182\n"
                          "0.001500,,1501,\n"
                          "0.003000,,,3183\n"
                          "0.003000,,,3184\n");
}

TEST(RecordingWideCsvTest, LabelsNameTheColumnsAndConvertTheValues) {
    const std::string recording = std::string(kHeader) + "0 rx udp - V00000C6EG00000001\n";
    // V is 3182 * 0.25 + 0 = 795.5 and G is 1 * 1 + 0.5 = 1.5. The label of G holds a comma and
    // quotes, so its heading is quoted with the inner quotes doubled, and its empty unit leaves
    // out the brackets. G stands before V although V arrives first.
    const ChannelLabels labels = [](char letter) -> std::optional<ChannelLabel> {
        if (letter == 'V')
            return ChannelLabel{"battery", "V", 0.25, 0.0};
        return ChannelLabel{"odd, \"quoted\"", "", 1.0, 0.5};
    };
    const Export result = WideCsv(recording, labels);
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.csv, "time,\"udp/G odd, \"\"quoted\"\"\",udp/V battery [V]\n"
                          "0.000000,1.5,795.5\n");
}

TEST(RecordingWideCsvTest, AWrongLineIsReportedWithItsNumber) {
    const Export result = WideCsv(std::string(kHeader) + "0 rx udp - M00000001\nsoon rx udp -\n");
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->lineNumber, 3u);
}

TEST(RecordingWideCsvTest, ARecordingWithoutFramesGivesTheTimeColumnOnly) {
    const Export result = WideCsv(std::string(kHeader) + "0 tx udp S00FF0000\n");
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.csv, "time\n");
}

} // namespace recording_wide_csv_test
} // namespace torvane
