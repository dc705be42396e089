// The decoder's count of dropped characters: stray bytes while idle, abandoned frames and the
// characters that abandon them, never separators or delivered frames.
#include "channels/channels.h"

#include "frame_recorder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace torvane {
namespace channels_dropped_test {

using testing::FrameRecorder;

// Feeds text to a decoder and compares its running count of dropped characters with a count worked
// out by hand. A cut frame adds its letter, if it has one, its digits so far and the character
// that cut it, unless that is a separator. Characters that are neither separators, markers nor
// channel letters add one each while idle. The second test reads the count from inside the frame
// handler and after the handler has thrown, when part of the text is still waiting.
TEST(TChannelsDropped, CountsPerInput) {
    struct Row {
        const char* name;
        bool startIdle; // the frame a new decoder starts in dropped first
        std::int32_t frameDigits;
        std::vector<std::string> chunks;
        bool dropAtEnd; // DropFrameUnderWay() after the last chunk
        // Rows with several causes spell out the sum. For V000M00000005 it is 4 for V000, 1 for
        // the M that cuts it and 8 for the digits that then belong to no frame, 13 in all.
        std::uint64_t expectedDropped;
    };
    const std::vector<Row> rows = {
        {"clean stream with separators and markers",
         true,
         8,
         {"V00000001\r\nM00000002,N00000003 \t+V00000004*\n"},
         false,
         0},
        {"frames split over calls", true, 8, {"V0000", "0001\nM0", "0000002"}, false, 0},
        {"line feed cuts: letter and digits", true, 8, {"V0000\nV00000001"}, false, 5},
        {"cut split over calls", true, 8, {"V00", "00", "\n"}, false, 5},
        {"channel cuts: it is dropped too, and the digits after it are stray",
         true,
         8,
         {"V000M00000005"},
         false,
         4 + 1 + 8},
        {"marker cuts and is dropped", true, 8, {"V00-V00000001"}, false, 3 + 1},
        {"lower-case digit cuts and is dropped", true, 8, {"V0a"}, false, 2 + 1},
        {"noise bytes while idle", true, 8, {"\x03\xff?;e"}, false, 5},
        {"a ninth digit is stray", true, 8, {"V000000011"}, false, 1},
        {"separators while idle", true, 8, {" \t\r\n,"}, false, 0},
        {"frame under way at the end counts nothing yet", true, 8, {"V0000"}, false, 0},
        {"dropping the frame under way counts it", true, 8, {"V0000"}, true, 5},
        {"dropping a letter alone counts it", true, 8, {"V"}, true, 1},
        {"dropping while idle counts nothing", true, 8, {"V00000001"}, true, 0},
        {"new decoder: digits complete the first frame", false, 8, {"12345678"}, false, 0},
        {"new decoder: a letter cuts the first frame, its digits are stray",
         false,
         8,
         {"V00000001"},
         false,
         1 + 8},
        {"new decoder: the first frame has no letter", false, 8, {"0A\n"}, false, 2},
        {"new decoder dropped at once", false, 8, {}, true, 0},
        {"a frame with the refused value is delivered", true, 9, {"V112345678"}, false, 0},
        {"frames that never complete are dropped when cut", true, 0, {"V0000\n"}, false, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FrameRecorder recorder(row.frameDigits);
        // The frame a new decoder starts in has no letter and no digits yet, so dropping it adds
        // nothing and does not shift the expected count.
        if (row.startIdle)
            recorder.decoder.DropFrameUnderWay();
        for (const auto& chunk : row.chunks)
            recorder.decoder.Feed(chunk);
        // An unfinished frame is not counted until something ends it: V0000 gives 0 at the end of
        // the text and 5 once it is dropped.
        if (row.dropAtEnd)
            recorder.decoder.DropFrameUnderWay();
        EXPECT_EQ(recorder.decoder.DroppedCharacters(), row.expectedDropped);
    }
}

// Faults guarded against: a count kept only until the end of Feed, so the handler saw an old
// one, and a handler error lost what was counted before it.
TEST(TChannelsDropped, UpToDateInTheHandlerAndAfterItsError) {
    FrameRecorder recorder;
    std::vector<std::uint64_t> seen;
    // Reads the count while Feed is still running, so each step must have updated it before the
    // handler is called.
    recorder.afterFrame = [&](char, std::int32_t value) {
        seen.push_back(recorder.decoder.DroppedCharacters());
        if (value == 1)
            throw std::runtime_error("display failed");
    };
    recorder.decoder.DropFrameUnderWay();
    EXPECT_THROW(recorder.decoder.Feed("??V00000001??V00000002?"), std::runtime_error);
    // Only the first two question marks have been examined; the error left the rest of the text
    // waiting.
    EXPECT_EQ(recorder.decoder.DroppedCharacters(), 2u);
    // The line feed adds nothing itself but makes the decoder examine the waiting text first: two
    // more question marks make 4 before the second frame, and the last one makes 5.
    recorder.decoder.Feed("\n");
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{2, 4}));
    EXPECT_EQ(recorder.decoder.DroppedCharacters(), 5u);
}

} // namespace channels_dropped_test
} // namespace torvane
