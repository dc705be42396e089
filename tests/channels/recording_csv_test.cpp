// The frames of a recording as CSV rows: every link decoded apart, frames split across records
// joined, ignored datagrams and sent messages left out, and a wrong line ending the rows.
#include "channels/recording_csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace torvane {
namespace recording_csv_test {

constexpr std::string_view kHeader = "torvane-recording 1 start=2026-12-16T09:40:00.000000Z\n";

TEST(RecordingCsvTest, RowsPerFrameInTheOrderDecoded) {
    // The first serial chunk completes M (0x05DC is 1500) and leaves N0000 open. The chunk at
    // 1234567 brings 05DD, so N is 0x05DD, 1501, and its row has the time of the chunk that
    // completed it. The UDP frame in between does not disturb the open serial one, and FFFFFFFF,
    // having no letter, gives no row.
    const std::string recording = std::string(kHeader) +
                                  "0 rx serial M000005DC\\r\\nN0000\n"
                                  "1500 rx udp 127.0.0.1:4210 +V00000C6E\n"
                                  "2000 tx udp S00FF0000S01FF0000\n"
                                  "2500 rx udp-ignored 192.168.1.40:50123 V00000001\n"
                                  "1234567 rx serial 05DD\\r\\nFFFFFFFF\\r\\n\n";
    std::string csv;
    EXPECT_EQ(AppendFramesCsv(recording, csv), std::nullopt);
    EXPECT_EQ(csv, "time,link,channel,value,marker,name,unit,shown\n"
                   "0.000000,serial,M,1500,0,,,1500\n"
                   "0.001500,udp,V,3182,1,,,3182\n"
                   "1.234567,serial,N,1501,0,,,1501\n");
}

TEST(RecordingCsvTest, AWrongLineEndsTheRowsWithItsNumber) {
    const std::string recording = std::string(kHeader) + "0 rx udp - M00000001\n"
                                                         "x rx udp - M00000002\n"
                                                         "20 rx udp - M00000003\n";
    std::string csv;
    const std::optional<RecordingReadError> error = AppendFramesCsv(recording, csv);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->lineNumber, 3u);
    // Rows appended before the error stay in the output.
    EXPECT_EQ(csv, "time,link,channel,value,marker,name,unit,shown\n0.000000,udp,M,1,0,,,1\n");
}

TEST(RecordingCsvTest, AWrongHeaderGivesNoRows) {
    std::string csv;
    const std::optional<RecordingReadError> error = AppendFramesCsv("hello\n", csv);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->lineNumber, 1u);
    // The column names are written even when no record can be read.
    EXPECT_EQ(csv, kRecordingCsvHeader);
}

struct LabelRow {
    const char* name;
    std::optional<ChannelLabel> label;
    std::string row; // of the frame V00000C6E
};

// The channel map's name, unit and shown value follow the recording's own five columns, which
// stay where scripts read them.
TEST(RecordingCsvTest, TheChannelMapNamesConvertsAndGivesUnitsAfterTheFrame) {
    const std::string recording = std::string(kHeader) + "1500 rx udp 127.0.0.1:4210 V00000C6E\n";
    // The shown value is raw times scale plus offset: 3182 * 0.005 - 1 = 14.91. 3182 * 1e308 is
    // beyond a double, so that cell stays empty while the raw value is kept. A cell with a comma
    // or quotes is quoted, its own quotes doubled.
    const std::vector<LabelRow> rows = {
        {"no label: no name or unit, the raw value shown", std::nullopt,
         "0.001500,udp,V,3182,0,,,3182\n"},
        {"name, unit, scale and offset", ChannelLabel{"Battery", "V", 0.005, -1.0},
         "0.001500,udp,V,3182,0,Battery,V,14.91\n"},
        {"a scale of 0.1 without binary noise", ChannelLabel{"Speed", "", 0.1, 0.0},
         "0.001500,udp,V,3182,0,Speed,,318.2\n"},
        {"a label without a name or unit", ChannelLabel{"", "", 2.0, 0.0},
         "0.001500,udp,V,3182,0,,,6364\n"},
        {"cells quoted as CSV needs", ChannelLabel{"Pack, \"main\"", "V", 1.0, 0.0},
         "0.001500,udp,V,3182,0,\"Pack, \"\"main\"\"\",V,3182\n"},
        {"a conversion that overflows leaves the shown value empty",
         ChannelLabel{"Huge", "", 1e308, 0.0}, "0.001500,udp,V,3182,0,Huge,,\n"},
    };
    for (const LabelRow& row : rows) {
        std::string csv;
        const auto labels = [&row](char letter) {
            return letter == 'V' ? row.label : std::nullopt;
        };
        EXPECT_EQ(AppendFramesCsv(recording, csv, labels), std::nullopt) << row.name;
        EXPECT_EQ(csv, std::string(kRecordingCsvHeader) + row.row) << row.name;
    }
}

// A long recording read from a stream comes out in pieces of bounded size, together the rows
// the recording held in memory gives.
TEST(RecordingCsvTest, AStreamedRecordingIsWrittenInBoundedPieces) {
    std::string recording(kHeader);
    // Each line holds two frames, so 40,000 rows come out, and times below 0.02 s keep them
    // equally long.
    for (int i = 0; i < 20'000; ++i)
        recording += std::to_string(i) + " rx serial M00000001N00000002\n";
    std::string whole;
    ASSERT_EQ(AppendFramesCsv(recording, whole), std::nullopt);

    std::string_view rest = recording;
    // The source captures rest by reference, so each call goes on where the last one stopped; once
    // rest is empty the count is 0.
    RecordingStreamReader reader(
        [&rest](char* data, std::size_t size) {
            const std::size_t count = std::min(size, rest.size());
            rest.copy(data, count);
            rest.remove_prefix(count);
            return static_cast<std::ptrdiff_t>(count);
        },
        CutLastLine::Ignore, 4096);
    std::string pieces;
    std::size_t largest = 0;
    ASSERT_EQ(WriteFramesCsv(reader,
                             [&](std::string_view piece) {
                                 largest = std::max(largest, piece.size());
                                 pieces += piece;
                             }),
              std::nullopt);
    EXPECT_EQ(pieces, whole);
    // sizeof counts the literal's closing NUL, which stands for the row's LF: 25 characters and 1
    // make 26 bytes a row, 1,040,000 for them all.
    EXPECT_EQ(whole.size(),
              kRecordingCsvHeader.size() + 20'000 * 2 * sizeof("0.019999,serial,M,1,0,,,1"));
    EXPECT_LT(largest, 128u * 1024);
    // More than four times the largest piece means at least five pieces were written.
    EXPECT_GT(whole.size(), 4 * largest);
}

} // namespace recording_csv_test
} // namespace torvane
