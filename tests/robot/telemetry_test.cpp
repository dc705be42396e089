// The telemetry line: exact bytes, and read back by the same frame decoder the console uses.
#include "robot/telemetry.h"

#include "telemetry_recorder.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <string>

namespace torvane::robot {
namespace telemetry_test {

using torvane::testing::PrintTo;

struct LineCase {
    std::string name;
    Telemetry sample;
    std::string expected;
};

class TelemetryLineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(TelemetryLineTable, ExactBytesAndRoundTrip) {
    const LineCase& c = GetParam();
    const std::string line = TelemetryLine(c.sample);
    EXPECT_EQ(line, c.expected);

    testing::TelemetryRecorder recorder;
    recorder.Feed(line);
    ASSERT_EQ(recorder.Samples().size(), 1U);
    EXPECT_EQ(recorder.Last(), c.sample);
    EXPECT_EQ(recorder.StrayFrames(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, TelemetryLineTable,
    ::testing::Values(
        LineCase{"AtRest", {3180, 0, 0}, "V00000C6CM00000000N00000000\r\n"},
        LineCase{"Driving", {3165, 1500, 1500}, "V00000C5DM000005DCN000005DC\r\n"},
        LineCase{"Reversing", {3100, -1500, -1}, "V00000C1CMFFFFFA24NFFFFFFFF\r\n"},
        LineCase{"Extremes", {2147483647, -32768, 32767}, "V7FFFFFFFMFFFF8000N00007FFF\r\n"}),
    torvane::testing::RowName());

TEST(TelemetryLine, MoreChannelsFollowN) {
    EXPECT_EQ(TelemetryLine({3180, 1500, -1}, {2520, 283, -2}), "V00000C6CM000005DCNFFFFFFFF"
                                                                "I000009D8T0000011BPFFFFFFFE\r\n");
    // The recorder of V, M, N samples still reads them; the extra frames are strays to it.
    testing::TelemetryRecorder recorder;
    recorder.Feed(TelemetryLine({3180, 1500, -1}, {2520, 283, -2}));
    ASSERT_EQ(recorder.Samples().size(), 1U);
    EXPECT_EQ(recorder.Last(), (Telemetry{3180, 1500, -1}));
    EXPECT_EQ(recorder.StrayFrames(), 3);
}

TEST(TelemetryLine, LinesBackToBackReadAsSeparateSamples) {
    const std::string text = TelemetryLine({3180, 1, 2}) + TelemetryLine({3179, 3, 4});
    // Cut at every position: a terminal delivers whatever has arrived.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        testing::TelemetryRecorder cutRecorder;
        cutRecorder.Feed(text.substr(0, cut));
        cutRecorder.Feed(text.substr(cut));
        ASSERT_EQ(cutRecorder.Samples().size(), 2U) << "cut at " << cut;
        EXPECT_EQ(cutRecorder.Samples()[1], (Telemetry{3179, 3, 4})) << "cut at " << cut;
    }
}

} // namespace telemetry_test
} // namespace torvane::robot
