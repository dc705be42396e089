// The channel frame decoder: its state table, the odd start of a new decoder, frame values,
// and recovery when the frame handler fails.
#include "channels/channels.h"

#include "frame_recorder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace torvane {
namespace channels_test {

using testing::FrameRecorder;

// Drives the frame decoder with short texts and checks the frames it delivers, its state, its
// marker and the text it has not examined yet. A channel letter starts a frame, a set number of
// hexadecimal digits completes it, and the handler then gets channel, value and current marker.
// FrameRecorder writes these down as channel:value:marker and then calls afterFrame, which the
// later tests use to throw or to feed more text. A new decoder is already inside a frame without a
// letter, so most tests end that one first, with DropFrameUnderWay or a line feed.
constexpr std::int32_t kIdle = -1;

struct FeedRow {
    const char* name;
    bool startIdle; // the frame a new decoder starts in dropped first
    std::vector<std::string> chunks;
    const char* expectedFrames;
    // While a frame is under way the state is the number of digits collected, so 0 means a letter
    // still waiting for its first digit and differs from kIdle.
    std::int32_t expectedState;
    std::int32_t expectedMarker;
};

void ExpectFeedRows(const std::vector<FeedRow>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new recorder for each row keeps the marker and an unfinished frame from reaching the
        // next one.
        FrameRecorder recorder;
        if (row.startIdle)
            recorder.decoder.DropFrameUnderWay();
        for (const auto& chunk : row.chunks)
            recorder.decoder.Feed(chunk);
        EXPECT_EQ(recorder.Frames(), row.expectedFrames);
        EXPECT_EQ(recorder.decoder.FrameState(), row.expectedState);
        EXPECT_EQ(recorder.decoder.Marker(), row.expectedMarker);
        // Text stays pending only after a handler error or while the handler runs, so here each
        // chunk must have been used up.
        EXPECT_TRUE(recorder.decoder.PendingText().empty());
    }
}

TEST(TChannels, NewDecoderIsCollectingForChannelCodeZero) {
    FrameRecorder recorder;
    EXPECT_EQ(recorder.decoder.FrameState(), 0);
    EXPECT_EQ(recorder.decoder.FrameChannel(), '\0');
    EXPECT_EQ(recorder.decoder.Marker(), 0);
    EXPECT_EQ(recorder.decoder.FrameDigits(), 8);
    EXPECT_TRUE(recorder.decoder.PendingText().empty());

    // The character that ends the initial frame is used up by doing so. In V000005DC the V is lost
    // and its digits find the decoder idle; the same text fed again decodes, as 0x5DC = 1500.
    // Eight digits alone complete the initial frame under channel code 0, with 0x12345678 =
    // 305419896.
    ExpectFeedRows({
        {"channel ends the initial frame, its digits are ignored",
         false,
         {"V000005DC"},
         "",
         kIdle,
         0},
        {"the same text again then decodes",
         false,
         {"V000005DC", "V000005DC"},
         "V:1500:0",
         kIdle,
         0},
        {"eight digits complete the initial frame",
         false,
         {"12345678"},
         "\\0:305419896:0",
         kIdle,
         0},
        {"channel abandons the initial frame begun by digits",
         false,
         {"0AB", "V000005DC"},
         "",
         kIdle,
         0},
        {"a marker ending the initial frame does not count",
         false,
         {"*", "+V000005DC"},
         "V:1500:1",
         kIdle,
         1},
        {"a first plus is dropped without setting the marker",
         false,
         {"+V00000001"},
         "V:1:0",
         kIdle,
         0},
        {"dropped, the first frame decodes", true, {"V000005DC"}, "V:1500:0", kIdle, 0},
        {"dropped, digits alone make no frame", true, {"12345678"}, "", kIdle, 0},
    });
}

// Dropping the frame under way is what a line feed between two frames does, at any point.
TEST(TChannels, DropFrameUnderWayAbandonsLikeANonDigit) {
    FrameRecorder dropped;
    FrameRecorder fed;
    // The line feed ends the initial frame, V is delivered, and both decoders stop four digits
    // into M.
    for (FrameRecorder* recorder : {&dropped, &fed})
        recorder->decoder.Feed("\nV00000001M0000");
    dropped.decoder.DropFrameUnderWay();
    fed.decoder.Feed("\n");
    for (FrameRecorder* recorder : {&dropped, &fed}) {
        // If M were still under way, the first four zeros would complete it and a frame M:0:0
        // would appear. After the drop all five digits are stray, and N decodes normally.
        recorder->decoder.Feed("00002N00000003");
        EXPECT_EQ(recorder->decoder.FrameState(), kIdle);
    }
    EXPECT_EQ(dropped.Frames(), "V:1:0 N:3:0");
    EXPECT_EQ(dropped.Frames(), fed.Frames());
}

TEST(TChannels, FramesAndValues) {
    // Eight digits fill 32 bits, read as two's complement: FFFFFFFF is -1 and 80000000 the
    // smallest value. Chunk borders do not matter, so a frame may be split at any point, even
    // around an empty chunk.
    ExpectFeedRows({
        {"cut over two chunks", true, {"V0000", "05DC"}, "V:1500:0", kIdle, 0},
        {"frames back to back", true, {"M000005DCN00000064"}, "M:1500:0 N:100:0", kIdle, 0},
        {"ninth digit ignored", true, {"V000000011"}, "V:1:0", kIdle, 0},
        {"lower-case digit abandons", true, {"V00000abc"}, "", kIdle, 0},
        {"channel abandons and is dropped", true, {"V000M000005DC"}, "", kIdle, 0},
        {"line feed abandons, next frame decodes",
         true,
         {"V000", "\n", "M000005DC"},
         "M:1500:0",
         kIdle,
         0},
        {"lower-case channel", true, {"i00000001"}, "i:1:0", kIdle, 0},
        {"hex letters are no channel", true, {"ABCDEF"}, "", kIdle, 0},
        {"all ones is -1", true, {"VFFFFFFFF"}, "V:-1:0", kIdle, 0},
        {"sign bit", true, {"V80000000"}, "V:-2147483648:0", kIdle, 0},
        {"largest", true, {"V7FFFFFFF"}, "V:2147483647:0", kIdle, 0},
        {"separators between frames",
         true,
         {"G00000001\r\n, ;z0000000A"},
         "G:1:0 z:10:0",
         kIdle,
         0},
        {"high bytes are ignored", true, {"\xC7\xFFV00000002"}, "V:2:0", kIdle, 0},
        {"frame under way at the end", true, {"V0000"}, "", 4, 0},
        {"channel waiting for digits", true, {"Z"}, "", 0, 0},
        {"empty text changes nothing", true, {"V00", "", "000001"}, "V:1:0", kIdle, 0},
    });
}

TEST(TChannels, Markers) {
    // A marker counts only while idle, and then holds for the frames that follow until another one
    // replaces it. In V0000-0001 the minus just abandons the frame, and the marker stays 0.
    ExpectFeedRows({
        {"minus applies to every later frame",
         true,
         {"-V00000001V00000002"},
         "V:1:2 V:2:2",
         kIdle,
         2},
        {"star sets it back to 0", true, {"-V00000001*V00000002"}, "V:1:2 V:2:0", kIdle, 0},
        {"plus", true, {"+V00000001"}, "V:1:1", kIdle, 1},
        {"marker inside a frame abandons it and counts not", true, {"V0000-0001"}, "", kIdle, 0},
        {"marker after a frame counts", true, {"+V00000001-"}, "V:1:1", kIdle, 2},
        {"frames before any marker carry 0", true, {"V00000003"}, "V:3:0", kIdle, 0},
    });
}

// One row per line of the state table: a prepared state, one character, the next state.
TEST(TChannels, StateTable) {
    struct Row {
        const char* name;
        // The star row starts from a plus, because setting the marker to 0 would not show if it
        // were 0 already.
        const char* prepare; // fed to an idle decoder first
        char character;
        std::int32_t expectedState;
        // The channel stays after a frame is delivered or abandoned. When M cuts a V frame it is
        // still V, since M starts no frame of its own.
        char expectedChannel;
        std::int32_t expectedMarker;
        const char* expectedFrames;
    };
    const std::vector<Row> rows = {
        {"idle, star", "+", '*', kIdle, '\0', 0, ""},
        {"idle, plus", "", '+', kIdle, '\0', 1, ""},
        {"idle, minus", "", '-', kIdle, '\0', 2, ""},
        {"idle, channel", "", 'q', 0, 'q', 0, ""},
        {"idle, digit dropped", "", '7', kIdle, '\0', 0, ""},
        {"idle, other dropped", "", ' ', kIdle, '\0', 0, ""},
        {"collecting 0, digit", "V", '5', 1, 'V', 0, ""},
        {"collecting 6, digit", "V000000", 'F', 7, 'V', 0, ""},
        {"collecting 7, last digit delivers", "V0000000", 'F', kIdle, 'V', 0, "V:15:0"},
        {"collecting 3, channel abandons", "V000", 'M', kIdle, 'V', 0, ""},
        {"collecting 3, marker abandons", "V000", '-', kIdle, 'V', 0, ""},
        {"collecting 3, lower-case digit abandons", "V000", 'a', kIdle, 'V', 0, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FrameRecorder recorder;
        recorder.decoder.DropFrameUnderWay();
        // An empty text leaves the decoder idle, which is what the rows without preparation need.
        recorder.decoder.Feed(row.prepare);
        recorder.decoder.Feed(std::string(1, row.character));
        EXPECT_EQ(recorder.decoder.FrameState(), row.expectedState);
        EXPECT_EQ(recorder.decoder.FrameChannel(), row.expectedChannel);
        EXPECT_EQ(recorder.decoder.Marker(), row.expectedMarker);
        EXPECT_EQ(recorder.Frames(), row.expectedFrames);
    }
}

TEST(TChannels, IsFrameDigit) {
    // Goes through all 256 codes, so bytes above 127 and the lower-case letters a to f are shown
    // to be refused too.
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        EXPECT_EQ(TChannels::IsFrameDigit(c), digit) << "code " << code;
    }
}

// Frame values follow ParseIntOr("$" + digits, -1) for any number of digits per frame.
TEST(TChannels, OtherFrameLengths) {
    struct Row {
        const char* name;
        std::int32_t frameDigits;
        std::string text;
        const char* expectedFrames;
    };
    // Length matters in two ways. A value past 32 bits, such as 0x112345678, gives -1, which the
    // handler cannot tell from a real -1; leading zeros do no harm. The dollar sign counts towards
    // the text length, so 254 digits make 255 characters and are read, while 255 digits make 256
    // and give -1.
    const std::vector<Row> rows = {
        {"two digits", 2, "V1FV20", "V:31:0 V:32:0"},
        {"nine digits, leading zero", 9, "V012345678", "V:305419896:0"},
        {"nine digits past 32 bits give -1", 9, "V112345678", "V:-1:0"},
        {"sixteen zeros then value", 16, "V00000000000000FF", "V:255:0"},
        {"254 digits still read", 254, "V" + std::string(253, '0') + "7", "V:7:0"},
        {"255 digits make a text too long", 255, "V" + std::string(254, '0') + "7", "V:-1:0"},
        {"zero digits never completes", 0, "V00000000", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FrameRecorder recorder(row.frameDigits);
        recorder.decoder.DropFrameUnderWay();
        recorder.decoder.Feed(row.text);
        EXPECT_EQ(recorder.Frames(), row.expectedFrames);
    }
}

// A plain receiver, to show that the decoder can call a member function without FrameRecorder in
// between.
struct Target {
    std::string frames;
    void OnFrame(char channel, std::int32_t value, std::int32_t marker) {
        frames += testing::FrameText(channel, value, marker);
    }
};

TEST(TChannels, BindsAMemberFunction) {
    Target target;
    // The decoder is given the address of target, which is declared first and so outlives it.
    TChannels decoder(&target, &Target::OnFrame, 8);
    // The line feed uses up the initial frame; otherwise the plus would do so and the marker would
    // stay 0.
    decoder.Feed("\n+V000005DC");
    EXPECT_EQ(target.frames, "V:1500:1");
}

// Fault guarded against: a handler error left the decoder collecting, so the next frame's
// channel was taken as the end of a frame and that frame was lost.
TEST(TChannels, HandlerErrorCostsNoLaterFrame) {
    FrameRecorder recorder;
    recorder.afterFrame = [](char, std::int32_t value) {
        if (value == 1)
            throw std::runtime_error("display failed");
    };
    recorder.decoder.DropFrameUnderWay();
    // The plus sets marker 1 and the first frame is delivered before the handler throws. Feed
    // passes the error on to its caller.
    EXPECT_THROW(recorder.decoder.Feed("+V00000001V00000002-"), std::runtime_error);
    EXPECT_EQ(recorder.decoder.FrameState(), kIdle);
    // The rest is kept in order, including the minus, which has not changed the marker yet.
    EXPECT_EQ(recorder.decoder.PendingText(), "V00000002-");
    // The recorder notes a frame before it calls afterFrame, so the failed frame is listed once
    // and must not be delivered again.
    EXPECT_EQ(recorder.Frames(), "V:1:1");

    recorder.decoder.Feed("");
    EXPECT_EQ(recorder.decoder.PendingText(), "V00000002-") << "an empty Feed changes nothing";
    EXPECT_EQ(recorder.Frames(), "V:1:1");

    // The waiting text goes first: V is delivered with marker 1, then the minus sets 2, which M
    // carries. Examined in another order, the frames would show other markers.
    recorder.decoder.Feed("M00000003");
    EXPECT_EQ(recorder.Frames(), "V:1:1 V:2:1 M:3:2");
    EXPECT_TRUE(recorder.decoder.PendingText().empty());
}

// Digits right after the failed frame are examined while idle, so they are ignored rather
// than collected into a frame that can never complete.
TEST(TChannels, HandlerErrorLeavesTheDecoderIdle) {
    FrameRecorder recorder;
    recorder.afterFrame = [](char, std::int32_t) { throw std::runtime_error("fail"); };
    // Stops one digit short, so no frame is delivered yet and the handler has no chance to throw.
    recorder.decoder.Feed("\nV0000000");
    // The first 1 completes the frame and the handler throws; the second 1 is left unexamined.
    EXPECT_THROW(recorder.decoder.Feed("11"), std::runtime_error);
    EXPECT_EQ(recorder.decoder.FrameState(), kIdle);
    EXPECT_EQ(recorder.decoder.PendingText(), "1");
    // Without a hook the next frames are only recorded.
    recorder.afterFrame = nullptr;
    // The waiting 1 and this 2 are both stray digits, so the next frame recorded is V with 3.
    recorder.decoder.Feed("2V00000003");
    EXPECT_EQ(recorder.Frames(), "V:1:0 V:3:0");
    EXPECT_EQ(recorder.decoder.FrameState(), kIdle);
}

// Errors while the pending characters themselves are examined keep the right remainder.
TEST(TChannels, RepeatedHandlerErrorsKeepEveryFrame) {
    FrameRecorder recorder;
    // One failure for each of the three Feed calls that are expected to throw.
    int failuresLeft = 3;
    recorder.afterFrame = [&](char, std::int32_t) {
        if (failuresLeft > 0) {
            --failuresLeft;
            throw std::runtime_error("fail");
        }
    };
    recorder.decoder.DropFrameUnderWay();
    EXPECT_THROW(recorder.decoder.Feed("V00000001V00000002"), std::runtime_error);
    EXPECT_EQ(recorder.decoder.PendingText(), "V00000002");
    // The error comes from the waiting V00000002, not from the new text, which has to take its
    // place as the remainder.
    EXPECT_THROW(recorder.decoder.Feed("V00"), std::runtime_error);
    EXPECT_EQ(recorder.decoder.PendingText(), "V00");
    // Completes the V00 kept from the call before: 00 and 000003 make eight digits with the value
    // 3. Had those three characters been lost, this frame would be missing.
    EXPECT_THROW(recorder.decoder.Feed("000003V00000004"), std::runtime_error);
    EXPECT_EQ(recorder.decoder.PendingText(), "V00000004");
    // A space is enough to have the last frame examined, as the text need only be non-empty.
    recorder.decoder.Feed(" ");
    EXPECT_EQ(recorder.Frames(), "V:1:0 V:2:0 V:3:0 V:4:0");
    EXPECT_TRUE(recorder.decoder.PendingText().empty());
}

TEST(TChannels, HandlerSeesTheUnexaminedText) {
    FrameRecorder recorder;
    std::vector<std::string> seen;
    recorder.afterFrame = [&](char, std::int32_t) {
        // Stored as a string of its own, because the pending text changes as decoding goes on.
        seen.emplace_back(recorder.decoder.PendingText());
        // The decoder must be idle before it calls the handler, not just afterwards; that is why
        // an error thrown there cannot leave it inside a frame.
        EXPECT_EQ(recorder.decoder.FrameState(), kIdle);
    };
    recorder.decoder.Feed("\nV00000001 V00000002");
    // The frame just delivered is no longer part of the pending text, and after the last frame
    // nothing is left.
    EXPECT_EQ(seen, (std::vector<std::string>{" V00000002", ""}));
}

// Text fed by the handler waits behind the characters not yet examined.
TEST(TChannels, TextFedFromTheHandlerIsQueued) {
    FrameRecorder recorder;
    int fed = 0;
    recorder.afterFrame = [&](char, std::int32_t) {
        // The fed frames call this handler too, so without a limit it would go on feeding itself.
        if (fed < 2) {
            ++fed;
            // A Feed from inside the handler only adds to the queue and returns; the outer Feed
            // decodes the text later.
            recorder.decoder.Feed("N0000000" + std::to_string(fed));
            // After V:1 the queue is V00000002N00000001. After V:2 only N00000001 was left, and
            // N00000002 is put behind it.
            EXPECT_EQ(recorder.decoder.PendingText().substr(0, 10),
                      fed == 1 ? "V00000002N" : "N00000001N");
        }
    };
    recorder.decoder.Feed("\nV00000001V00000002");
    EXPECT_EQ(recorder.Frames(), "V:1:0 V:2:0 N:1:0 N:2:0");
    EXPECT_TRUE(recorder.decoder.PendingText().empty());
}

TEST(TChannels, HandlerErrorAfterFeedingKeepsBothTexts) {
    FrameRecorder recorder;
    // Makes only the first frame fail, so the later Feed can deliver the rest.
    bool failed = false;
    recorder.afterFrame = [&](char, std::int32_t) {
        if (!failed) {
            failed = true;
            // Queued before the throw, so the error must keep both this text and what was left of
            // the outer one.
            recorder.decoder.Feed("N00000009");
            throw std::runtime_error("fail");
        }
    };
    recorder.decoder.DropFrameUnderWay();
    EXPECT_THROW(recorder.decoder.Feed("V00000001V00000002"), std::runtime_error);
    // The outer text stays ahead of the text fed by the handler, the same order as without an
    // error.
    EXPECT_EQ(recorder.decoder.PendingText(), "V00000002N00000009");
    recorder.decoder.Feed("\n");
    EXPECT_EQ(recorder.Frames(), "V:1:0 V:2:0 N:9:0");
}

} // namespace channels_test
} // namespace torvane
