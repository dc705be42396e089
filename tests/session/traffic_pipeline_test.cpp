// The traffic pipeline on its own, with no link anywhere: what a replay owns. Chunks become
// frames stamped with the link and time of the chunk that completed them; counts, health and
// freshness follow; sent messages are reported through the same tap as live ones.
#include "traffic_tap.h"

#include "session/console_session.h"
#include "session/traffic_pipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace torvane::testing {
namespace traffic_pipeline_test {

using namespace std::chrono_literals;

const QHostAddress kRobot(QStringLiteral("127.0.0.1"));

class TrafficPipelineTest : public ::testing::Test {
protected:
    TrafficPipelineTest() {
        pipeline.SetClock([this] { return Tick(now); });
        pipeline.DropFramesUnderWay();
    }

    TrafficPipeline pipeline;
    TrafficTap tap{pipeline};
    int now = 0;
};

// A frame cut across two chunks, and the links' chunks interleaved: each frame carries the link
// it came on and the time of the chunk that completed it, and comes right after that chunk.
TEST_F(TrafficPipelineTest, FramesTakeTheLinkAndTimeOfTheChunkThatCompletesThem) {
    pipeline.Ingest(Link::Serial, "M0000", Tick(1));
    pipeline.Ingest(Link::Udp, "V00000C6E N0", Tick(2), UdpSender{kRobot, 4210});
    pipeline.Ingest(Link::Serial, "05DC\r\n", Tick(3));
    pipeline.Ingest(Link::Udp, "0000064", Tick(4), UdpSender{kRobot, 4210});

    EXPECT_EQ(tap.events, (std::vector<std::string>{
                              "rx S 5 M0000 @1",
                              "rx U 12 V00000C6E N0 @2",
                              "frame U V:3182:0 @2",
                              "rx S 6 05DC\r\n @3",
                              "frame S M:1500:0 @3",
                              "rx U 7 0000064 @4",
                              "frame U N:100:0 @4",
                          }));
    EXPECT_EQ(pipeline.Counters(Link::Serial).chunks, 2u);
    EXPECT_EQ(pipeline.Counters(Link::Serial).bytes, 11u);
    EXPECT_EQ(pipeline.Counters(Link::Serial).frames, 1u);
    EXPECT_EQ(pipeline.Counters(Link::Udp).frames, 2u);
}

// An ignored datagram is reported and counted, never decoded; an empty chunk is nothing.
TEST_F(TrafficPipelineTest, IgnoredDatagramsAreCountedNotDecodedAndEmptyChunksAreDropped) {
    pipeline.Ingest(Link::Udp, "V00000001", Tick(1), UdpSender{kRobot, 4210}, true);
    pipeline.Ingest(Link::Udp, "", Tick(2));
    pipeline.Ingest(Link::Serial, "", Tick(3));

    EXPECT_EQ(tap.events, std::vector<std::string>{"rx U 9 V00000001 ignored @1"});
    EXPECT_EQ(pipeline.Counters(Link::Udp).chunks, 1u);
    EXPECT_EQ(pipeline.Counters(Link::Udp).ignored, 1u);
    EXPECT_EQ(pipeline.Counters(Link::Udp).frames, 0u);
    EXPECT_EQ(pipeline.Health(Link::Udp, Tick(1)).ignoredDatagrams, 1u);
    EXPECT_EQ(pipeline.Counters(Link::Serial).chunks, 0u);
}

// Unheld, each chunk comes as a span of one, with the frames it completed, if any, right after;
// held, nothing comes until ReportHeld, but a sent message brings what came before it first. The
// spans hold what the one-by-one signals said, in their order, each chunk with its own sender.
TEST_F(TrafficPipelineTest, SpansReportEachChunkAtOnceUnlessHeldAndSentMessagesKeepTheirPlace) {
    const QHostAddress stranger(QStringLiteral("127.0.0.9"));
    const SpanTap spans(pipeline, [this] { return std::to_string(now); });
    pipeline.Ingest(Link::Serial, "M0000", Tick(1));
    pipeline.Ingest(Link::Serial, "0001N00000002", Tick(2));
    now = 2;
    pipeline.HoldSpans();
    pipeline.IngestView(Link::Udp, "V00000003", Tick(3), UdpSender{kRobot, 4210});
    pipeline.IngestView(Link::Udp, "V00000004", Tick(4), UdpSender{stranger, 7}, true);
    pipeline.NoteSent(Link::Udp, "S00FF0000S01FF0000", Tick(5));
    now = 5;
    pipeline.Ingest(Link::Serial, "M00000005", Tick(6));
    pipeline.IngestView(Link::Udp, "V00000006", Tick(7), UdpSender{kRobot, 4210});
    EXPECT_EQ(spans.decoded.size(), 3u); // held since
    now = 7;
    pipeline.ReportHeld();
    pipeline.IngestView(Link::Udp, "V00000008", Tick(8), UdpSender{kRobot, 4210});

    EXPECT_EQ(spans.spans, (std::vector<std::string>{"1 rx", "1 rx", "2 frame", "2 rx", "1 frame",
                                                     "2 rx", "2 frame", "1 rx", "1 frame"}));
    EXPECT_EQ(spans.received, (std::vector<std::string>{
                                  "rx S 5 M0000 @1 at 0",
                                  "rx S 13 0001N00000002 @2 at 0",
                                  "rx U 9 V00000003 @3 at 2",
                                  "rx U 9 V00000004 ignored @4 at 2",
                                  "sent U 18 S00FF0000S01FF0000 @5 at 2",
                                  "rx S 9 M00000005 @6 at 7",
                                  "rx U 9 V00000006 @7 at 7",
                                  "rx U 9 V00000008 @8 at 7",
                              }));
    EXPECT_EQ(spans.senders, (std::vector<std::string>{":0", ":0", "127.0.0.1:4210", "127.0.0.9:7",
                                                       ":0", "127.0.0.1:4210", "127.0.0.1:4210"}));
    EXPECT_EQ(spans.decoded, (std::vector<std::string>{
                                 "frame S M:1:0 @2 at 0",
                                 "frame S N:2:0 @2 at 0",
                                 "frame U V:3:0 @3 at 2",
                                 "frame S M:5:0 @6 at 7",
                                 "frame U V:6:0 @7 at 7",
                                 "frame U V:8:0 @8 at 7",
                             }));
    EXPECT_EQ(tap.Frames(Link::Serial), "M:1:0 N:2:0 M:5:0");
    EXPECT_EQ(tap.Frames(Link::Udp), "V:3:0 V:6:0 V:8:0");
}

TEST_F(TrafficPipelineTest, SentMessagesAreReportedWithTheirLinkAndTime) {
    pipeline.NoteSent(Link::Udp, "S00FF0000S01FF0000", Tick(5));
    pipeline.NoteSent(Link::Serial, "", Tick(6));
    pipeline.NoteSent(Link::Serial, "R0000\r", Tick(7));

    EXPECT_EQ(tap.events,
              (std::vector<std::string>{"sent U 18 S00FF0000S01FF0000 @5", "sent S 6 R0000\r @7"}));
}

// Health and freshness read the chunks' times, whoever feeds them; the link's state is what
// its owner says; a device wait is asked of whoever waits.
TEST_F(TrafficPipelineTest, HealthAndFreshnessFollowTheChunksAndTheLinksState) {
    pipeline.SetStaleAfter(100ms);
    EXPECT_EQ(pipeline.Health(Link::Serial, Tick(0)).figures.state, LinkState::Closed);
    pipeline.LinkOpened(Link::Serial, Tick(0));
    EXPECT_EQ(pipeline.Health(Link::Serial, Tick(1)).figures.state, LinkState::Waiting);
    pipeline.Ingest(Link::Serial, "M00000001##", Tick(10));

    EXPECT_EQ(pipeline.Health(Link::Serial, Tick(50)).figures.state, LinkState::Live);
    EXPECT_EQ(pipeline.Health(Link::Serial, Tick(50)).droppedCharacters, 2u);
    EXPECT_FALSE(pipeline.ChannelStale('M', Tick(50)));
    EXPECT_FALSE(pipeline.ChannelStale('V', Tick(200))); // never seen: nothing to grey out
    EXPECT_EQ(pipeline.Health(Link::Serial, Tick(200)).figures.state, LinkState::Stale);
    EXPECT_TRUE(pipeline.ChannelStale('M', Tick(200)));

    bool waiting = false;
    pipeline.SetDeviceWaitSource([&] { return waiting; });
    pipeline.LinkLost(Link::Serial);
    EXPECT_EQ(pipeline.Health(Link::Serial, Tick(200)).figures.state, LinkState::Lost);
    EXPECT_FALSE(pipeline.Health(Link::Serial, Tick(200)).waitingForDevice);
    waiting = true;
    EXPECT_TRUE(pipeline.Health(Link::Serial, Tick(200)).waitingForDevice);
    EXPECT_FALSE(pipeline.Health(Link::Udp, Tick(200)).waitingForDevice);
    pipeline.LinkClosed(Link::Serial);
    EXPECT_EQ(pipeline.Health(Link::Serial, Tick(200)).figures.state, LinkState::Closed);

    now = 42;
    EXPECT_EQ(pipeline.Now(), Tick(42));
}

// The live session passes its pipeline's signals on only while someone listens to it: a
// listener that comes after another has gone hears everything once, and the pipeline's own
// listeners hear it all along.
TEST(ConsoleSessionSignals, ArePassedOnOnceToWhoeverListensWhenTheyListen) {
    ConsoleSession session;
    session.DropFramesUnderWay();
    const TrafficTap pipelineTap(session.Traffic());
    {
        const TrafficTap first(session);
        session.Ingest(Link::Serial, "M00000001", Tick(1));
        EXPECT_EQ(first.events,
                  (std::vector<std::string>{"rx S 9 M00000001 @1", "frame S M:1:0 @1"}));
    }
    session.Ingest(Link::Serial, "M00000002", Tick(2));
    const TrafficTap second(session);
    const TrafficTap third(session);
    session.Ingest(Link::Serial, "M00000003", Tick(3));

    const std::vector<std::string> lastChunk{"rx S 9 M00000003 @3", "frame S M:3:0 @3"};
    EXPECT_EQ(second.events, lastChunk);
    EXPECT_EQ(third.events, lastChunk);
    EXPECT_EQ(pipelineTap.Frames(Link::Serial), "M:1:0 M:2:0 M:3:0");
}

} // namespace traffic_pipeline_test
} // namespace torvane::testing
