// Property: a random stream decodes to the frames and the dropped count a simple model of
// the stream predicts, whether it is fed whole, one character at a time, or cut at random
// points.
#include "channels/channels.h"

#include "frame_recorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace torvane {
namespace channels_stream_property_test {

using testing::FrameRecorder;
using testing::FrameText;

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr char kChannels[] = "GHIJKLMNOPQRSTUVWXYZghijklmnopqrstuvwxyz";
constexpr char kMarkers[] = "*+-";
// Ignored while idle: separators, stray digits (upper and lower case), high bytes.
constexpr char kIdleNoise[] = " \r\n,;:.!#0123456789abcdefABCDEF\x80\xff";
// Abandon a frame under way (and are dropped with it).
constexpr char kCutters[] = " \r\n,;.abcf*+-GMNVz\xff";

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',';
}

template <std::size_t N> char Pick(std::mt19937& random, const char (&set)[N]) {
    return set[std::uniform_int_distribution<std::size_t>(0, N - 2)(random)];
}

struct Stream {
    std::string text;
    std::string expectedFrames; // as FrameRecorder writes them
    std::int32_t expectedMarker = 0;
    std::uint64_t expectedDropped = 0;
};

// Builds the stream token by token while tracking what a decoder must deliver. Every token
// leaves the decoder idle, which keeps the model a running marker and a list of frames.
Stream GenerateStream(std::uint32_t seed, int tokens) {
    std::mt19937 random(seed);
    Stream stream;
    auto expect = [&](char channel, std::uint32_t bits) {
        if (!stream.expectedFrames.empty())
            stream.expectedFrames += ' ';
        stream.expectedFrames +=
            FrameText(channel, static_cast<std::int32_t>(bits), stream.expectedMarker);
    };
    auto appendDigits = [&](int count) {
        std::uint32_t bits = 0;
        for (int i = 0; i < count; ++i) {
            const char digit = Pick(random, kDigits);
            stream.text += digit;
            bits = bits << 4 |
                   static_cast<std::uint32_t>(digit <= '9' ? digit - '0' : digit - 'A' + 10);
        }
        return bits;
    };

    // A new decoder is collecting for channel code 0.
    switch (random() % 3) {
    case 0: // eight digits complete that frame
        expect('\0', appendDigits(8));
        break;
    case 1: // a marker ends it without counting, and is dropped
        stream.text += Pick(random, kMarkers);
        stream.expectedDropped = 1;
        break;
    default:
        stream.text += '\n';
        break;
    }

    for (int i = 0; i < tokens; ++i) {
        const auto kind = random() % 10;
        if (kind < 5) { // complete frame
            const char channel = Pick(random, kChannels);
            stream.text += channel;
            expect(channel, appendDigits(8));
        } else if (kind < 7) { // marker
            const char marker = Pick(random, kMarkers);
            stream.text += marker;
            stream.expectedMarker = marker == '*' ? 0 : marker == '+' ? 1 : 2;
        } else if (kind < 9) { // noise
            const auto length = random() % 4 + 1;
            for (unsigned n = 0; n < length; ++n) {
                const char noise = Pick(random, kIdleNoise);
                stream.text += noise;
                stream.expectedDropped += !IsSeparator(noise);
            }
        } else { // cut frame: a channel, up to seven digits and the character that cuts it
            stream.text += Pick(random, kChannels);
            const auto digits = static_cast<int>(random() % 8);
            appendDigits(digits);
            const char cutter = Pick(random, kCutters);
            stream.text += cutter;
            stream.expectedDropped += 1 + static_cast<std::uint64_t>(digits) + !IsSeparator(cutter);
        }
    }
    return stream;
}

struct Decoded {
    std::string frames;
    std::int32_t marker;
    std::uint64_t dropped;
};

template <class Cut> Decoded FeedInPieces(const std::string& text, Cut nextLength) {
    FrameRecorder recorder;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = std::min(nextLength(), text.size() - pos);
        recorder.decoder.Feed(std::string_view(text).substr(pos, length));
        pos += length;
    }
    return {recorder.Frames(), recorder.decoder.Marker(), recorder.decoder.DroppedCharacters()};
}

TEST(TChannelsProperty, AnyCutGivesTheModelsFramesAndDroppedCount) {
    constexpr int kSeeds = 12;
    constexpr int kTokens = 3000;
    for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Stream stream = GenerateStream(seed, kTokens);
        ASSERT_FALSE(stream.expectedFrames.empty());

        const Decoded whole = FeedInPieces(stream.text, [&] { return stream.text.size(); });
        EXPECT_EQ(whole.frames, stream.expectedFrames);
        EXPECT_EQ(whole.marker, stream.expectedMarker);
        EXPECT_EQ(whole.dropped, stream.expectedDropped);

        const Decoded single = FeedInPieces(stream.text, [] { return std::size_t{1}; });
        EXPECT_EQ(single.frames, whole.frames);
        EXPECT_EQ(single.marker, whole.marker);
        EXPECT_EQ(single.dropped, whole.dropped);

        std::mt19937 cuts(seed * 7919u);
        std::uniform_int_distribution<std::size_t> length(0, 40); // 0: an empty Feed
        const Decoded random = FeedInPieces(stream.text, [&] { return length(cuts); });
        EXPECT_EQ(random.frames, whole.frames);
        EXPECT_EQ(random.marker, whole.marker);
        EXPECT_EQ(random.dropped, whole.dropped);
    }
}

} // namespace channels_stream_property_test
} // namespace torvane
