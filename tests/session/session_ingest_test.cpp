// The session's entry for received bytes: chunks cut anywhere on both links, the sender check,
// and the order and times of what its taps report.
#include "traffic_tap.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace torvane::testing {
namespace session_ingest_test {

const QHostAddress kRobot(QStringLiteral("127.0.0.1"));
const QHostAddress kStranger(QStringLiteral("127.0.0.9"));

// Frames with markers, line breaks and noise between them, as a robot's stream looks. A marker
// holds for the frames after it; the first one makes the stream the same when repeated.
const std::string kStream =
    "*V00000C6E\r\nM000005DC+N00000064junk\nMFFFFFA24-VFFFFFFFF\r\nz0000000AG12345678\n";
const std::string kStreamFrames = "V:3182:0 M:1500:0 N:100:1 M:-1500:1 V:-1:2 z:10:2 G:305419896:2";

QByteArray Bytes(const std::string& text) {
    return QByteArray::fromStdString(text);
}

class SessionIngestTest : public ::testing::Test {
protected:
    SessionIngestTest() { session.DropFramesUnderWay(); }

    ConsoleSession session;
    TrafficTap tap{session};
};

// Every way of cutting the stream in three gives the frames of the whole, on either link.
TEST_F(SessionIngestTest, ChunksCutAnywhereDecodeAsTheWhole) {
    for (const Link link : {Link::Serial, Link::Udp}) {
        SCOPED_TRACE(LinkLetter(link));
        for (std::size_t first = 0; first <= kStream.size(); ++first) {
            for (std::size_t second = first; second <= kStream.size(); second += 7) {
                ConsoleSession cut;
                cut.DropFramesUnderWay();
                const TrafficTap cutTap(cut);
                cut.Ingest(link, Bytes(kStream.substr(0, first)), Tick(1));
                cut.Ingest(link, Bytes(kStream.substr(first, second - first)), Tick(2));
                cut.Ingest(link, Bytes(kStream.substr(second)), Tick(3));
                ASSERT_EQ(cutTap.Frames(link), kStreamFrames)
                    << "cut at " << first << ", " << second;
            }
        }
    }
}

// The links have a decoder each: interleaved chunks of two streams never mix their frames.
TEST_F(SessionIngestTest, LinksDecodeApartWhenChunksInterleave) {
    std::mt19937 random(20261216);
    std::size_t serialAt = 0;
    std::size_t udpAt = 0;
    const std::string udpStream = kStream + kStream;
    for (int tick = 0; serialAt < kStream.size() || udpAt < udpStream.size(); ++tick) {
        const std::size_t size = std::uniform_int_distribution<std::size_t>(1, 5)(random);
        const bool serialTurn =
            (random() & 1) != 0 ? serialAt < kStream.size() : udpAt >= udpStream.size();
        std::size_t& at = serialTurn ? serialAt : udpAt;
        const std::string& stream = serialTurn ? kStream : udpStream;
        session.Ingest(serialTurn ? Link::Serial : Link::Udp, Bytes(stream.substr(at, size)),
                       Tick(tick), UdpSender{kRobot, 4210});
        at = std::min(at + size, stream.size());
    }
    EXPECT_EQ(tap.Frames(Link::Serial), kStreamFrames);
    EXPECT_EQ(tap.Frames(Link::Udp), kStreamFrames + " " + kStreamFrames);
    EXPECT_EQ(session.Counters(Link::Serial).bytes, kStream.size());
    EXPECT_EQ(session.Counters(Link::Serial).frames, 7u);
    EXPECT_EQ(session.Counters(Link::Udp).bytes, udpStream.size());
    EXPECT_EQ(session.Counters(Link::Udp).frames, 14u);
}

// Each chunk is reported before the frames it completes, and a frame carries the time of the
// chunk that completed it, not of the one it began in.
TEST_F(SessionIngestTest, TapsReportInOrderWithTheirTimes) {
    session.Ingest(Link::Udp, "M0000", Tick(5), UdpSender{kRobot, 4210});
    session.Ingest(Link::Serial, "N00000064V000", Tick(6));
    session.Ingest(Link::Udp, "05DCM00000001", Tick(7), UdpSender{kRobot, 4210});
    session.Ingest(Link::Serial, "", Tick(8)); // carries nothing: not reported
    session.Ingest(Link::Serial, "00C6E", Tick(9));
    EXPECT_EQ(tap.events, (std::vector<std::string>{
                              "rx U 5 M0000 @5",
                              "rx S 13 N00000064V000 @6",
                              "frame S N:100:0 @6",
                              "rx U 13 05DCM00000001 @7",
                              "frame U M:1500:0 @7",
                              "frame U M:1:0 @7",
                              "rx S 5 00C6E @9",
                              "frame S V:3182:0 @9",
                          }));
    EXPECT_EQ(tap.chunks[0].sender.address, kRobot);
    EXPECT_EQ(tap.chunks[0].sender.port, 4210);
    EXPECT_TRUE(tap.chunks[1].sender.address.isNull());
    EXPECT_EQ(session.Counters(Link::Serial).chunks, 2u);
}

// A new session's decoders start inside a frame: the first frame is lost unless the frame
// under way is dropped.
TEST(SessionStart, DecodersStartInsideAFrame) {
    ConsoleSession fresh;
    const TrafficTap freshTap(fresh);
    fresh.Ingest(Link::Serial, "V00000001V00000002", Tick(1));
    EXPECT_EQ(freshTap.Frames(Link::Serial), "V:2:0");

    ConsoleSession dropped;
    const TrafficTap droppedTap(dropped);
    dropped.DropFramesUnderWay();
    dropped.Ingest(Link::Serial, "V00000001V00000002", Tick(1));
    EXPECT_EQ(droppedTap.Frames(Link::Serial), "V:1:0 V:2:0");
}

struct SenderRow {
    const char* name;
    const char* target; // the "UDP Send IP" text
    const char* sender; // where the datagram comes from
    bool decoded;
};

class SenderCheckTest : public SessionIngestTest,
                        public ::testing::WithParamInterface<SenderRow> {};

TEST_P(SenderCheckTest, OnlyTheTargetRobotIsDecoded) {
    const SenderRow& row = GetParam();
    session.SetUdpTargetHost(QString::fromLatin1(row.target));
    const UdpSender sender{QHostAddress(QString::fromLatin1(row.sender)), 4210};
    session.Ingest(Link::Udp, "M00000011", Tick(1), sender);
    session.Ingest(Link::Udp, "M00000012", Tick(2), sender);

    ASSERT_EQ(tap.chunks.size(), 2u) << "ignored datagrams are still reported as received";
    EXPECT_EQ(tap.chunks[1].ignored, !row.decoded);
    EXPECT_EQ(tap.Frames(Link::Udp), row.decoded ? "M:17:0 M:18:0" : "");
    EXPECT_EQ(session.Counters(Link::Udp).ignored, row.decoded ? 0u : 2u);
    EXPECT_EQ(session.Counters(Link::Udp).chunks, 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SenderCheckTest,
    ::testing::Values(SenderRow{"TargetItself", "127.0.0.1", "127.0.0.1", true},
                      SenderRow{"OtherHost", "127.0.0.1", "127.0.0.9", false},
                      SenderRow{"MappedIpv6FormOfTheTarget", "127.0.0.1", "::ffff:127.0.0.1", true},
                      SenderRow{"HostNameAcceptsAll", "localhost", "127.0.0.9", true},
                      SenderRow{"BroadcastAcceptsAll", "255.255.255.255", "127.0.0.9", true},
                      SenderRow{"AnyAddressAcceptsAll", "0.0.0.0", "127.0.0.9", true},
                      SenderRow{"EmptyTextAcceptsAll", "", "127.0.0.9", true}),
    RowName());

// The check follows the target text: a frame split over datagrams of a refused and an accepted
// sender is not joined, since the refused half never reaches the decoder.
TEST_F(SessionIngestTest, RetargetingChangesWhoIsDecoded) {
    session.SetUdpTargetHost(QStringLiteral("127.0.0.1"));
    session.Ingest(Link::Udp, "M000", Tick(1), UdpSender{kStranger, 1});
    session.Ingest(Link::Udp, "00011\n", Tick(2), UdpSender{kRobot, 1});
    session.SetUdpTargetHost(QStringLiteral("127.0.0.9"));
    session.Ingest(Link::Udp, "M00000013", Tick(3), UdpSender{kStranger, 1});
    session.Ingest(Link::Udp, "M00000014", Tick(4), UdpSender{kRobot, 1});
    EXPECT_EQ(tap.Frames(Link::Udp), "M:19:0");
    EXPECT_EQ(session.Counters(Link::Udp).ignored, 2u);
    // Serial chunks have no sender and are never checked.
    session.Ingest(Link::Serial, "N00000001", Tick(5));
    EXPECT_EQ(tap.Frames(Link::Serial), "N:1:0");
}

// A subnet broadcast address as "UDP Send IP" accepts every sender, but only once the session
// knows it is one of this machine's. Regression: when that network came up after the address
// was set, every robot datagram was ignored for the whole run.
class SenderRelearnTest : public SessionIngestTest {
protected:
    SenderRelearnTest() {
        session.SetClock([this] { return Tick(now); });
        session.SetBroadcastAddressSource([this] {
            ++asked;
            return broadcasts;
        });
        session.SetUdpTargetHost(QStringLiteral("192.168.7.255"));
    }

    // Ingests one datagram from the robot at `time` ms; whether it was decoded.
    bool Decoded(int time) {
        now = time;
        const std::uint64_t frames = session.Counters(Link::Udp).frames;
        session.Ingest(Link::Udp, "M00000001", Tick(time), kSubnetRobot);
        return session.Counters(Link::Udp).frames > frames;
    }

    const UdpSender kSubnetRobot{QHostAddress(QStringLiteral("192.168.7.20")), 4210};
    int now = 0;
    int asked = 0;
    QList<QHostAddress> broadcasts; // no network yet
};

TEST_F(SenderRelearnTest, NetworkThatComesUpLaterIsLearntWithinASecond) {
    ASSERT_EQ(asked, 1);
    EXPECT_FALSE(Decoded(500));
    broadcasts = {QHostAddress(QStringLiteral("192.168.7.255"))};
    EXPECT_FALSE(Decoded(999));
    EXPECT_TRUE(Decoded(1000));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(session.RequiredUdpSender().has_value());
    EXPECT_TRUE(Decoded(1001));
    EXPECT_EQ(asked, 2) << "nothing ignored, nothing to learn";
}

TEST_F(SenderRelearnTest, AsksAtMostOnceASecondWhileIgnoring) {
    for (int time = 0; time <= 3500; time += 100)
        EXPECT_FALSE(Decoded(time)) << time;
    EXPECT_EQ(asked, 1 + 3) << "at 1000, 2000 and 3000 ms";
    EXPECT_EQ(session.Counters(Link::Udp).ignored, 36u);
}

} // namespace session_ingest_test
} // namespace torvane::testing
