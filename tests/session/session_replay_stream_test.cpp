// A replay reads its recording a slice at a time as it plays: whatever the slice, from a file or
// from memory, it replays what one slice holding the whole recording does, frame for frame and
// at the same moments, a last line cut short left out; a file written to while it plays is read
// on as it grows.
#include "traffic_tap.h"

#include "session/session_replay.h"
#include "test_support/row_name.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace torvane::testing {
namespace session_replay_stream_test {

using namespace std::chrono_literals;
using std::chrono::microseconds;

constexpr std::string_view kHeader = "torvane-recording 1 start=2026-12-16T09:40:00.000000Z\n";

// A robot's traffic on both links: serial frames cut across chunks, datagrams from the robot and
// from a stranger the live check ignored, sent messages; a record every 700 us. It ends in a
// line cut short, as a recording killed while writing does.
std::string Recording() {
    std::string text(kHeader);
    for (int i = 0; i < 120; ++i) {
        const std::string time = std::to_string(i * 700);
        switch (i % 4) {
        case 0:
            text += time + " rx serial M00000" + std::to_string(100 + i) + "\\r\\nN000";
            break;
        case 1:
            text += time + " rx serial 00" + std::to_string(100 + i) + "\\r\\n";
            break;
        case 2:
            text += time + " rx " +
                    (i % 8 == 2 ? "udp-ignored 127.0.0.9:7" : "udp 127.0.0.1:4210") + " V00000" +
                    std::to_string(100 + i) + "*";
            break;
        default:
            text += time + " tx udp S00FF0000S01FF0000";
            break;
        }
        text += '\n';
    }
    return text + "84000 rx serial M000";
}

// What a replay reports, each with the replay's clock (in ms) at the moment it came.
struct ReplayLog {
    std::vector<std::string> events;
    std::optional<ReplayError> error;
    microseconds length{0};
    bool operator==(const ReplayLog&) const = default;
};

void PrintTo(const ReplayLog& log, std::ostream* os) {
    for (const std::string& event : log.events)
        *os << event << "\n";
}

// Plays the replay at the recorded pace, its clock 3 ms on at each turn.
ReplayLog Play(SessionReplay& replay) {
    ReplayLog log;
    int now = 0;
    replay.SetClock([&] { return Tick(now); });
    const TrafficTap tap(replay.Traffic());
    QObject context;
    QObject::connect(&replay.Traffic(), &TrafficPipeline::FrameDecoded, &context,
                     [&](const DecodedFrame&) {
                         log.events.push_back(tap.events.back() + " at " + std::to_string(now));
                     });
    QObject::connect(&replay.Traffic(), &TrafficPipeline::ChunkReceived, &context,
                     [&](const ReceivedChunk&) {
                         log.events.push_back(tap.events.back() + " at " + std::to_string(now));
                     });
    QObject::connect(&replay.Traffic(), &TrafficPipeline::MessageSent, &context,
                     [&](const SentMessage&) {
                         log.events.push_back(tap.events.back() + " at " + std::to_string(now));
                     });
    QObject::connect(&replay, &SessionReplay::Finished, &context,
                     [&](const std::optional<ReplayError>& error) { log.error = error; });
    if (!replay.Start())
        return log;
    for (int turn = 0; turn < 1000 && replay.Running(); ++turn) {
        replay.ProcessDue();
        now += 3;
    }
    log.length = replay.Length();
    return log;
}

struct SliceRow {
    const char* name;
    std::size_t sliceBytes;
    bool fromFile;
};

class SessionReplaySliceTest : public ::testing::TestWithParam<SliceRow> {};

TEST_P(SessionReplaySliceTest, ReplaysAsOneSliceHoldingTheWholeRecordingDoes) {
    const std::string text = Recording();
    SessionReplay whole;
    ASSERT_EQ(whole.OpenText(text, text.size() + 1), std::nullopt);
    const ReplayLog expected = Play(whole);
    // The reference itself: every whole record, the cut line left out, no error.
    ASSERT_EQ(expected.error, std::nullopt);
    EXPECT_EQ(expected.length, 83'300us);
    EXPECT_EQ(std::count_if(expected.events.begin(), expected.events.end(),
                            [](const std::string& e) { return e.starts_with("frame S M"); }),
              30);

    SessionReplay sliced;
    const QTemporaryDir dir;
    if (GetParam().fromFile) {
        const QString path = dir.filePath(QStringLiteral("robot.trec"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text.data(), static_cast<qint64>(text.size())),
                  static_cast<qint64>(text.size()));
        file.close();
        ASSERT_EQ(sliced.Open(path, GetParam().sliceBytes), std::nullopt);
    } else {
        ASSERT_EQ(sliced.OpenText(text, GetParam().sliceBytes), std::nullopt);
    }
    EXPECT_EQ(Play(sliced), expected);
}

INSTANTIATE_TEST_SUITE_P(Slices, SessionReplaySliceTest,
                         ::testing::Values(SliceRow{"OneByteInMemory", 1, false},
                                           SliceRow{"ShorterThanALineInMemory", 13, false},
                                           SliceRow{"ALineOrTwoFromAFile", 97, true},
                                           SliceRow{"OneByteFromAFile", 1, true},
                                           SliceRow{"TheDefaultFromAFile",
                                                    SessionReplay::kSliceBytes, true}),
                         RowName());

// What the one-by-one signals of `replay`'s pipeline say, each followed by " at " and the turn
// it came in: the chunks and sent messages in their order, and the frames.
struct OneByOneLog {
    OneByOneLog(SessionReplay& replay, const int& turn) : tap(replay.Traffic()) {
        const auto note = [this, &turn](std::vector<std::string>& to) {
            to.push_back(tap.events.back() + " at " + std::to_string(turn));
        };
        QObject::connect(&replay.Traffic(), &TrafficPipeline::ChunkReceived, &context,
                         [this, note](const ReceivedChunk&) { note(received); });
        QObject::connect(&replay.Traffic(), &TrafficPipeline::MessageSent, &context,
                         [this, note](const SentMessage&) { note(received); });
        QObject::connect(&replay.Traffic(), &TrafficPipeline::FrameDecoded, &context,
                         [this, note](const DecodedFrame&) { note(decoded); });
    }

    TrafficTap tap;
    std::vector<std::string> received;
    std::vector<std::string> decoded;
    QObject context;
};

// A replay's spans come in the turn the one-by-one signals said their chunks and frames, in
// their order: paced, with records cut across slices, serial frames across records, ignored
// datagrams and sent messages among them.
TEST(SessionReplaySpans, ComeInTheTurnTheOneByOneSignalsSaidTheirChunksAndFrames) {
    SessionReplay replay;
    ASSERT_EQ(replay.OpenText(Recording(), 13), std::nullopt);
    int turn = 0;
    replay.SetClock([&] { return Tick(turn * 3); });
    const OneByOneLog oneByOne(replay, turn);
    const SpanTap spans(replay.Traffic(), [&] { return std::to_string(turn); });
    ASSERT_TRUE(replay.Start());
    for (; turn < 1000 && replay.Running(); ++turn)
        replay.ProcessDue();

    EXPECT_FALSE(replay.Running());
    EXPECT_EQ(oneByOne.received.size(), 120u);
    EXPECT_EQ(spans.received, oneByOne.received);
    EXPECT_EQ(spans.decoded, oneByOne.decoded);
    EXPECT_GT(spans.spans.size(), 20u);
}

// At full speed a turn ends after kBatchRecords records: a replay of several batches, its records
// cut across slices, reports every chunk and frame in its spans, in order, each in its turn, and
// no span holds more than kSpanRecords records.
TEST(SessionReplaySpans, AFullSpeedReplayOfSeveralBatchesLosesAndReordersNothing) {
    constexpr std::size_t kRecords = 2 * SessionReplay::kBatchRecords + 100;
    std::string text(kHeader);
    char frame[16];
    for (std::size_t i = 0; i < kRecords; ++i) {
        std::snprintf(frame, sizeof frame, "M%08zX", i);
        text += std::to_string(i) + (i % 1000 == 999 ? " tx serial " : " rx udp 127.0.0.1:4210 ") +
                frame + "\n";
    }
    SessionReplay replay;
    ASSERT_EQ(replay.OpenText(text, 4096), std::nullopt);
    replay.SetPace({1.0, true});
    replay.SetClock([] { return Tick(0); }); // turns end by the number of records alone
    int turn = 0;
    const OneByOneLog oneByOne(replay, turn);
    const SpanTap spans(replay.Traffic(), [&] { return std::to_string(turn); });
    ASSERT_TRUE(replay.Start());
    for (; turn < 10 && replay.Running(); ++turn)
        replay.ProcessDue();

    EXPECT_FALSE(replay.Running());
    EXPECT_EQ(turn, 3);
    EXPECT_EQ(oneByOne.received.size(), kRecords);
    EXPECT_EQ(oneByOne.decoded.size(), kRecords - kRecords / 1000);
    EXPECT_EQ(spans.received, oneByOne.received);
    EXPECT_EQ(spans.decoded, oneByOne.decoded);
    for (const std::string& span : spans.spans)
        EXPECT_LE(std::stoul(span), SessionReplay::kSpanRecords) << span;
}

// A recording still being written: what is appended while the replay plays is replayed when
// its time comes, and the length grows with it. The replay ends at the end it finds, leaving
// out a line the writer has not finished, with no error.
TEST(SessionReplayGrowingFile, RecordsAppendedWhileItPlaysAreReplayedUpToTheLastWholeLine) {
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("growing.trec"));
    QFile writer(path);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const auto append = [&](const std::string& text) {
        ASSERT_EQ(writer.write(text.data(), static_cast<qint64>(text.size())),
                  static_cast<qint64>(text.size()));
    };
    append(std::string(kHeader));
    for (int i = 0; i < 10; ++i)
        append(std::to_string(i * 10'000) + " rx serial M0000000" + std::to_string(i) + "\\r\\n\n");

    SessionReplay replay;
    int now = 0;
    replay.SetClock([&] { return Tick(now); });
    ASSERT_EQ(replay.Open(path, 32), std::nullopt);
    EXPECT_EQ(replay.Length(), 90'000us);
    const TrafficTap tap(replay.Traffic());
    int finished = 0;
    QObject context;
    QObject::connect(&replay, &SessionReplay::Finished, &context,
                     [&](const std::optional<ReplayError>& error) {
                         EXPECT_EQ(error, std::nullopt);
                         ++finished;
                     });
    ASSERT_TRUE(replay.Start());
    now = 35;
    replay.ProcessDue();
    EXPECT_EQ(tap.Frames(Link::Serial), "M:0:0 M:1:0 M:2:0 M:3:0");

    append("100000 rx serial M0000000A\\r\\n\n110000 rx serial M000");
    now = 200;
    for (int turn = 0; turn < 10 && replay.Running(); ++turn)
        replay.ProcessDue();

    EXPECT_EQ(finished, 1);
    EXPECT_EQ(tap.Frames(Link::Serial),
              "M:0:0 M:1:0 M:2:0 M:3:0 M:4:0 M:5:0 M:6:0 M:7:0 M:8:0 M:9:0 M:10:0");
    EXPECT_EQ(replay.Length(), 100'000us);
    EXPECT_EQ(replay.Position(), 100'000us);
}

} // namespace session_replay_stream_test
} // namespace torvane::testing
