// Replaying a recording through a session of its own: received chunks go through Ingest with
// their recorded times and senders' verdicts, sent messages are reported and never sent, the
// pace follows the replay's clock, a long recording goes in batches, and a wrong line ends the
// replay with its line number.
#include "traffic_tap.h"

#include "session/session_replay.h"
#include "test_support/event_wait.h"
#include "test_support/row_name.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace torvane::testing {
namespace session_replay_test {

using namespace std::chrono_literals;
using std::chrono::microseconds;
using testing::PrintTo;

constexpr std::string_view kHeader = "torvane-recording 1 start=2026-12-16T09:40:00.000000Z\n";

// Session times of the replay as milliseconds into the recording.
std::string ReplayTick(TrafficTime time) {
    return "@" + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    time - SessionReplay::SessionTime(0us))
                                    .count());
}

// Records what the replay reports, and its session's frames with their times in the recording.
class SessionReplayTest : public ::testing::Test {
protected:
    SessionReplayTest() {
        replay.SetClock([this] { return Tick(now); });
        QObject::connect(&replay.Traffic(), &TrafficPipeline::FrameDecoded, &context,
                         [this](const DecodedFrame& frame) {
                             frames.push_back(std::string(LinkLetter(frame.link)) + " " +
                                              TrafficTap::FrameLine(frame) + " " +
                                              ReplayTick(frame.time));
                         });
        QObject::connect(&replay.Traffic(), &TrafficPipeline::MessageSent, &context,
                         [this](const SentMessage& m) {
                             sent.push_back(std::string(LinkLetter(m.link)) + " " +
                                            m.bytes.toStdString() + " " + ReplayTick(m.time));
                         });
        QObject::connect(&replay, &SessionReplay::Finished, &context,
                         [this](const std::optional<ReplayError>& error) {
                             ++finishedCount;
                             finishedError = error;
                         });
    }

    void Open(const std::string& records) {
        ASSERT_EQ(replay.OpenText(std::string(kHeader) + records), std::nullopt);
    }

    // Runs the replay to its end, one batch per call as its timer would.
    void RunToEnd() {
        ASSERT_TRUE(replay.Start());
        for (int turn = 0; turn < 1000 && replay.Running(); ++turn)
            replay.ProcessDue();
        ASSERT_FALSE(replay.Running());
    }

    SessionReplay replay;
    TrafficTap tap{replay.Traffic()};
    int now = 0;
    std::vector<std::string> frames;
    std::vector<std::string> sent;
    int finishedCount = 0;
    std::optional<ReplayError> finishedError;
    QObject context;
};

TEST_F(SessionReplayTest, MaxSpeedDecodesEveryLinkWithRecordedTimesAndEndsAtTheLastRecord) {
    Open("0 rx serial M000005DC\\r\\nN0000\n"
         "1500 rx udp 127.0.0.1:4210 V00000C6E\n"
         "2000 rx serial 05DD\\r\\n\n"
         "7250 rx udp - M00000001\n");
    replay.SetPace({1.0, true});
    RunToEnd();

    EXPECT_EQ(frames, (std::vector<std::string>{"S M:1500:0 @0", "U V:3182:0 @1", "S N:1501:0 @2",
                                                "U M:1:0 @7"}));
    EXPECT_EQ(finishedCount, 1);
    EXPECT_EQ(finishedError, std::nullopt);
    EXPECT_EQ(replay.Length(), 7250us);
    EXPECT_EQ(replay.Position(), 7250us);
    EXPECT_EQ(replay.RecordingStart(),
              std::chrono::sys_days{std::chrono::December / 16 / 2026} + 9h + 40min);
    EXPECT_EQ(replay.Traffic().Now(), SessionReplay::SessionTime(7250us));
    EXPECT_EQ(replay.Traffic().Counters(Link::Serial).frames, 2u);
    EXPECT_EQ(replay.Traffic().Counters(Link::Udp).chunks, 2u);
    EXPECT_EQ(replay.Traffic().Health(Link::Udp, replay.Traffic().Now()).figures.state,
              LinkState::Live);
}

// The live sender check's verdict is the one that counts: the replay's session has no target
// of its own, and would otherwise decode every datagram.
TEST_F(SessionReplayTest, IgnoredDatagramsStayIgnoredAndAreCounted) {
    Open("0 rx udp-ignored 192.168.1.40:50123 V00000001\n"
         "10 rx udp 192.168.1.79:4210 V00000002\n"
         "20 rx udp-ignored [fe80::1%eth0]:7 V00000003\n");
    replay.SetPace({1.0, true});
    RunToEnd();

    EXPECT_EQ(frames, std::vector<std::string>{"U V:2:0 @0"});
    ASSERT_EQ(tap.chunks.size(), 3u);
    EXPECT_TRUE(tap.chunks[0].ignored);
    EXPECT_EQ(tap.chunks[0].sender.address, QHostAddress(QStringLiteral("192.168.1.40")));
    EXPECT_EQ(tap.chunks[0].sender.port, 50123);
    EXPECT_FALSE(tap.chunks[1].ignored);
    EXPECT_TRUE(tap.chunks[2].ignored);
    EXPECT_EQ(replay.Traffic().Counters(Link::Udp).ignored, 2u);
    EXPECT_EQ(replay.Traffic().Health(Link::Udp, replay.Traffic().Now()).ignoredDatagrams, 2u);
}

TEST_F(SessionReplayTest, SentMessagesAreReportedLikeLiveOnesAndNeverSent) {
    Open("0 tx udp S00FF0000S01FF0000\n"
         "5000 tx serial R0000\\r\n");
    replay.SetPace({1.0, true});
    RunToEnd();

    EXPECT_EQ(sent, (std::vector<std::string>{"U S00FF0000S01FF0000 @0", "S R0000\r @5"}));
    // Reported as live ones are, through the pipeline's MessageSent; and the replay has no link
    // to send them on: it owns a pipeline only.
    EXPECT_EQ(tap.events, (std::vector<std::string>{"sent U 18 S00FF0000S01FF0000 @3600000",
                                                    "sent S 6 R0000\r @3600005"}));
}

struct PaceRow {
    const char* name;
    double factor;
    int clockMs;        // the replay's clock since the start
    int recordsHandled; // of records at 0, 10, 20, ... 90 ms
    int positionMicros;
};

class SessionReplayPaceTest : public SessionReplayTest,
                              public ::testing::WithParamInterface<PaceRow> {};

TEST_P(SessionReplayPaceTest, RecordsAreDueAtTheirTimeOverTheFactor) {
    std::string records;
    for (int i = 0; i < 10; ++i)
        records += std::to_string(i * 10'000) + " rx serial M0000000" + std::to_string(i) + "\n";
    Open(records);
    replay.SetPace({GetParam().factor, false});
    ASSERT_TRUE(replay.Start());
    now = GetParam().clockMs;
    replay.ProcessDue();

    EXPECT_EQ(replay.RecordsRead(), static_cast<std::uint64_t>(GetParam().recordsHandled));
    EXPECT_EQ(replay.Position(), microseconds(GetParam().positionMicros));
    EXPECT_EQ(replay.Running(), GetParam().recordsHandled < 10);
}

INSTANTIATE_TEST_SUITE_P(Factors, SessionReplayPaceTest,
                         ::testing::Values(PaceRow{"AtStartOnlyTheFirst", 1.0, 0, 1, 0},
                                           PaceRow{"AsRecorded", 1.0, 35, 4, 35'000},
                                           PaceRow{"OnARecordsTime", 1.0, 40, 5, 40'000},
                                           PaceRow{"TwiceAsFast", 2.0, 35, 8, 70'000},
                                           PaceRow{"HalfAsFast", 0.5, 35, 2, 17'500},
                                           PaceRow{"PastTheEnd", 1.0, 500, 10, 90'000}),
                         RowName());

// Ten records, at 0, 10, 20, ... 90 ms into the recording.
std::string TenRecords() {
    std::string records;
    for (int i = 0; i < 10; ++i)
        records += std::to_string(i * 10'000) + " rx serial M0000000" + std::to_string(i) + "\n";
    return records;
}

TEST_F(SessionReplayTest, APauseHoldsThePositionAndTheReplayResumesFromIt) {
    Open(TenRecords());
    ASSERT_TRUE(replay.Start());
    now = 25;
    replay.ProcessDue();
    ASSERT_EQ(replay.RecordsRead(), 3u);
    replay.SetPaused(true);
    now = 60;
    replay.ProcessDue();
    EXPECT_EQ(replay.RecordsRead(), 3u);
    EXPECT_EQ(replay.Position(), 25ms);
    EXPECT_TRUE(replay.Running());
    replay.SetPaused(false);
    now = 70; // 10 ms after resuming: 35 ms into the recording
    replay.ProcessDue();
    EXPECT_EQ(replay.RecordsRead(), 4u);
    EXPECT_EQ(replay.Position(), 35ms);
}

TEST_F(SessionReplayTest, AChangeOfPaceTakesEffectFromWhereTheReplayIs) {
    Open(TenRecords());
    ASSERT_TRUE(replay.Start());
    now = 20;
    replay.ProcessDue();
    ASSERT_EQ(replay.RecordsRead(), 3u);
    replay.SetPace({4.0, false});
    now = 25; // 20 ms, then 5 ms at four times the pace
    replay.ProcessDue();
    EXPECT_EQ(replay.RecordsRead(), 5u);
    EXPECT_EQ(replay.Position(), 40ms);
    replay.SetPace({0.25, false});
    now = 65; // 40 ms at a quarter of the pace
    replay.ProcessDue();
    EXPECT_EQ(replay.RecordsRead(), 6u);
    EXPECT_EQ(replay.Position(), 50ms);
}

TEST_F(SessionReplayTest, SeekingForwardHandlesWhatCameBeforeAndGoesOnFromThere) {
    Open(TenRecords());
    ASSERT_TRUE(replay.Start());
    replay.ProcessDue();
    ASSERT_EQ(replay.RecordsRead(), 1u);
    replay.SeekForward(60ms);
    replay.ProcessDue();
    EXPECT_EQ(replay.RecordsRead(), 7u);
    EXPECT_EQ(replay.Position(), 60ms);
    EXPECT_EQ(frames.size(), 7u); // every record before the target went through the pipeline
    now = 15;
    replay.ProcessDue();
    EXPECT_EQ(replay.RecordsRead(), 8u);
    EXPECT_EQ(replay.Position(), 75ms);
    // Back is no way for a reader that goes forward only.
    replay.SeekForward(10ms);
    replay.ProcessDue();
    EXPECT_EQ(replay.Position(), 75ms);
}

TEST_F(SessionReplayTest, APausedReplaySeeksAndStaysPausedThere) {
    Open(TenRecords());
    ASSERT_TRUE(replay.Start());
    replay.ProcessDue();
    replay.SetPaused(true);
    replay.SeekForward(80ms);
    replay.ProcessDue();
    EXPECT_EQ(replay.RecordsRead(), 9u);
    EXPECT_EQ(replay.Position(), 80ms);
    now = 500;
    replay.ProcessDue();
    EXPECT_EQ(replay.RecordsRead(), 9u);
    EXPECT_TRUE(replay.Running());
}

TEST_F(SessionReplayTest, MaxSpeedGoesInBatchesOfBoundedSize) {
    std::string records;
    const std::size_t count = SessionReplay::kBatchRecords * 2 + 5;
    for (std::size_t i = 0; i < count; ++i)
        records += std::to_string(i) + " rx udp - M00000001\n";
    Open(records);
    replay.SetPace({1.0, true});
    ASSERT_TRUE(replay.Start());

    replay.ProcessDue();
    EXPECT_EQ(replay.RecordsRead(), SessionReplay::kBatchRecords);
    EXPECT_TRUE(replay.Running());
    replay.ProcessDue();
    replay.ProcessDue();
    EXPECT_EQ(replay.RecordsRead(), count);
    EXPECT_EQ(finishedCount, 1);
}

// Large records take long each: a turn also ends when the batch time is used up.
TEST_F(SessionReplayTest, MaxSpeedEndsATurnWhenTheBatchTimeIsUsedUp) {
    std::string records;
    for (int i = 0; i < 1000; ++i)
        records += std::to_string(i) + " rx udp - M00000001\n";
    Open(records);
    replay.SetPace({1.0, true});
    // Every look at the clock finds a millisecond gone; the clock is looked at again after a
    // few small records.
    replay.SetClock([this] { return Tick(now++); });
    ASSERT_TRUE(replay.Start());

    replay.ProcessDue();
    EXPECT_GE(replay.RecordsRead(), 1u);
    EXPECT_LE(replay.RecordsRead(), static_cast<std::uint64_t>(SessionReplay::kBatchTime / 1ms) *
                                        SessionReplay::kClockCheckRecords);
    EXPECT_TRUE(replay.Running());
}

TEST_F(SessionReplayTest, AWrongLineEndsTheReplayWithItsNumberAfterTheLinesBeforeIt) {
    Open("0 rx serial M00000001\n"
         "10 rx serial M00000002\n"
         "20 rx sideways M00000003\n"
         "30 rx serial M00000004\n");
    replay.SetPace({1.0, true});
    RunToEnd();

    EXPECT_EQ(frames.size(), 2u);
    ASSERT_TRUE(finishedError.has_value());
    EXPECT_EQ(finishedError->lineNumber, 4u);
    EXPECT_EQ(finishedError->what, QStringLiteral("unknown link \"sideways\""));
}

TEST_F(SessionReplayTest, AWrongHeaderOrAMissingFileIsRefusedWhenOpened) {
    EXPECT_EQ(replay.OpenText("not a recording\n0 rx serial M00000001\n"),
              (ReplayError{1, QStringLiteral("not a Torvane recording")}));
    EXPECT_FALSE(replay.Start());

    const QTemporaryDir dir;
    const std::optional<ReplayError> missing = replay.Open(dir.filePath("gone.trec"));
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->lineNumber, 0u);
    EXPECT_TRUE(missing->what.contains(QStringLiteral("gone.trec"))) << missing->what.toStdString();
}

// A recording cut short by a kill replays up to its last whole line.
TEST_F(SessionReplayTest, ACutLastLineIsLeftOut) {
    Open("0 rx serial M00000001\\r\\n\n"
         "10 rx serial M000000");
    replay.SetPace({1.0, true});
    RunToEnd();
    EXPECT_EQ(frames, std::vector<std::string>{"S M:1:0 @0"});
    EXPECT_EQ(finishedError, std::nullopt);
    EXPECT_EQ(replay.Length(), 0us);
}

TEST_F(SessionReplayTest, StopEndsTheReplayWhereItIs) {
    Open("0 rx serial M00000001\\r\\n\n"
         "10000 rx serial M00000002\\r\\n\n");
    ASSERT_TRUE(replay.Start());
    replay.ProcessDue();
    replay.Stop();
    now = 100;
    replay.ProcessDue();

    EXPECT_EQ(frames, std::vector<std::string>{"S M:1:0 @0"});
    EXPECT_EQ(finishedCount, 1);
    EXPECT_EQ(finishedError, std::nullopt);
    EXPECT_FALSE(replay.Running());
}

// Paced replays run on their own timer through the event loop.
TEST_F(SessionReplayTest, ATimerDrivenReplayReachesTheEndByItself) {
    replay.SetClock({});
    Open("0 rx serial M00000001\\r\\n\n"
         "2000 rx udp - N00000002\n");
    replay.SetPace({4.0, false});
    ASSERT_TRUE(replay.Start());
    ASSERT_TRUE(WaitUntil([this] { return finishedCount == 1; }));
    EXPECT_EQ(frames, (std::vector<std::string>{"S M:1:0 @0", "U N:2:0 @2"}));
}

} // namespace session_replay_test
} // namespace torvane::testing
