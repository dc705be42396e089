// How the traffic log marks its lines: nothing by default, the time and the link and direction
// on request, lines never mixing two sources, and sent messages as lines of their own.
#include "app/traffic_log_format.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvane::testing {
namespace traffic_log_format_test {

// A received chunk (link "serial" or "udp") or, with link "tx udp", a sent message.
struct Chunk {
    std::string link;
    std::string time;
    std::string bytes;
};

struct FormatRow {
    const char* name;
    TrafficLogOptions options;
    std::vector<Chunk> chunks;
    std::string logged;
};

std::string Format(const FormatRow& row) {
    TrafficLogFormat format;
    format.SetOptions(row.options);
    std::string out;
    for (const Chunk& chunk : row.chunks) {
        if (chunk.link.starts_with("tx "))
            out += format.Sent(chunk.link.substr(3), chunk.time, chunk.bytes);
        else
            out += format.Received(chunk.link, chunk.time, chunk.bytes);
    }
    return out;
}

const FormatRow kRows[] = {
    {"DefaultIsTheTextAsReceived",
     {},
     {{"udp", "t1", "V00000C6E\r\nM0000"},
      {"serial", "t2", "N00000001\r"},
      {"udp", "t3", "05DC\n"}},
     "V00000C6E\r\nM0000N00000001\r05DC\n"},
    {"TimeBeginsEachLine",
     {true, false, false},
     {{"udp", "09:40:00.100", "V00000C6E\r\nM0000"}, {"udp", "09:40:00.150", "05DC\r\n"}},
     "09:40:00.100 V00000C6E\r\n09:40:00.100 M000005DC\r\n"},
    {"LinkAndDirectionBeginEachLine",
     {false, true, false},
     {{"serial", "", "V00000C6E\nM000005DC\n"}},
     "[serial rx] V00000C6E\n[serial rx] M000005DC\n"},
    {"AnotherLinkEndsTheLineUnderWay",
     {false, true, false},
     {{"udp", "", "M0000"}, {"serial", "", "V00000C6E\r\n"}, {"udp", "", "05DC\r\n"}},
     "[udp rx] M0000\n[serial rx] V00000C6E\r\n[udp rx] 05DC\r\n"},
    {"EmptyLinesHaveNoMark",
     {true, true, false},
     {{"udp", "t", "\r\n\r\nV1\r\n"}},
     "\r\n\r\nt [udp rx] V1\r\n"},
    {"SentIsALineOfItsOwnMarkedAsSent",
     {true, false, true},
     {{"udp", "t1", "M0000"}, {"tx udp", "t2", "S00FF0000"}, {"udp", "t3", "05DC\n"}},
     "t1 M0000\nt2 [udp tx] S00FF0000\nt3 05DC\n"},
    {"ACarriageReturnAndLineFeedAreOneBreak",
     {false, true, false},
     {{"udp", "", "A\r\nB\rC\n"}},
     "[udp rx] A\r\n[udp rx] B\r[udp rx] C\n"},
};

class TrafficLogFormatTest : public ::testing::TestWithParam<FormatRow> {};

TEST_P(TrafficLogFormatTest, MarksLinesAsAsked) {
    EXPECT_EQ(Format(GetParam()), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(Rows, TrafficLogFormatTest, ::testing::ValuesIn(kRows), RowName());

} // namespace traffic_log_format_test
} // namespace torvane::testing
