// The per-link frame reader: the first command counts, streams join frames across reads,
// and a message end drops what is left of an incomplete frame.
#include "robot/frame_reader.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvane::robot {
namespace frame_reader_test {

using torvane::testing::PrintTo;

struct ReadCase {
    std::string name;
    std::vector<std::string> reads; // fed in order to one reader, no message ends
    std::vector<Frame> expected;
};

class FrameReaderTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FrameReaderTable, DeliversFrames) {
    FrameReader reader;
    std::vector<Frame> frames;
    for (const std::string& read : GetParam().reads)
        for (const Frame& frame : reader.Read(read))
            frames.push_back(frame);
    EXPECT_EQ(frames, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, FrameReaderTable,
    ::testing::Values(
        // A bare decoder would take the first letter as the end of a frame under way.
        ReadCase{"FirstCommandAfterStartIsKept", {"S006405DC"}, {{'S', 0x006405DC}}},
        ReadCase{
            "TwoFramesBackToBack", {"S006405DCS016405DC"}, {{'S', 0x006405DC}, {'S', 0x016405DC}}},
        ReadCase{"FrameCutOverReads", {"S00", "6405", "DC"}, {{'S', 0x006405DC}}},
        ReadCase{"LineEndsBetweenFrames",
                 {"V00000C6C\r\n", "M00000000\r\n"},
                 {{'V', 0x00000C6C}, {'M', 0}}},
        ReadCase{"NegativeValue", {"MFFFFFA24"}, {{'M', -1500}}},
        ReadCase{"RawTextThenFrameInSameStreamLosesIt", {"R0000", "S006405DC"}, {}},
        ReadCase{"NothingFromText", {"hello world"}, {}}),
    torvane::testing::RowName());

TEST(FrameReader, MessageEndDropsAnIncompleteFrame) {
    // Guards against raw text such as "R0000" swallowing the next datagram's command.
    FrameReader reader;
    EXPECT_TRUE(reader.Read("R0000").empty());
    EXPECT_TRUE(reader.FrameUnderWay());
    reader.EndMessage();
    EXPECT_FALSE(reader.FrameUnderWay());
    EXPECT_EQ(reader.Read("S006405DC"), (std::vector<Frame>{{'S', 0x006405DC}}));
}

TEST(FrameReader, MessageEndKeepsCompletedFramesDelivered) {
    FrameReader reader;
    EXPECT_EQ(reader.Read("M0000000C"), (std::vector<Frame>{{'M', 12}}));
    EXPECT_FALSE(reader.FrameUnderWay());
    reader.EndMessage();
    EXPECT_TRUE(reader.Read("").empty());
}

TEST(FrameReader, ReadersDoNotShareFrames) {
    FrameReader first;
    FrameReader second;
    EXPECT_TRUE(first.Read("S0064").empty());
    EXPECT_TRUE(second.Read("05DC").empty());
    EXPECT_EQ(first.Read("05DC"), (std::vector<Frame>{{'S', 0x006405DC}}));
}

} // namespace frame_reader_test
} // namespace torvane::robot
