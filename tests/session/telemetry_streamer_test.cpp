// The live stream from the real session path: frames the session decodes reach a loopback
// listener as PlotJuggler's JSON, once a tick; nothing is taken or sent while it is off; a host
// that cannot be found is a status, not a wait.
#include "session/telemetry_streamer.h"

#include "traffic_tap.h"

#include "test_support/event_wait.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <vector>

namespace torvane::testing {
namespace telemetry_streamer_test {

// PlotJuggler's place: a loopback port the system picks.
class Listener {
public:
    Listener() { socket.bind(QHostAddress::LocalHost, 0); }
    quint16 Port() const { return socket.localPort(); }
    // The objects of the datagrams that came, waiting until there are `count`.
    std::vector<QJsonObject> Receive(std::size_t count) {
        WaitUntil([&] {
            while (socket.hasPendingDatagrams()) {
                const QByteArray bytes = socket.receiveDatagram().data();
                sizes.push_back(bytes.size());
                objects.push_back(QJsonDocument::fromJson(bytes).object());
            }
            return objects.size() >= count;
        });
        return objects;
    }
    QUdpSocket socket;
    std::vector<QJsonObject> objects;
    std::vector<qsizetype> sizes;
};

class TelemetryStreamerTest : public ::testing::Test {
protected:
    TelemetryStreamerTest() {
        session.SetClock([this] { return Tick(now); });
        session.DropFramesUnderWay();
        streamer.SetTarget(QStringLiteral("127.0.0.1"), listener.Port());
        // The ticks in these tests are the test's own.
        streamer.SetTickInterval(std::chrono::hours(1));
    }
    void Ingest(const char* text) { session.Ingest(Link::Serial, text, Tick(now)); }

    int now = 5000;
    ConsoleSession session;
    TelemetryStreamer streamer{session};
    Listener listener;
};

// The robot's datagrams come in through the session's own UDP socket; the stream carries the
// channels under the map's names, converted, with the wall-clock time of their arrival.
TEST_F(TelemetryStreamerTest, ALoopbackListenerGetsTheChannels) {
    ChannelMap map = ChannelMap::Defaults(0.01);
    map.Find('T')->name = "Motor temperature";
    map.Find('T')->scale = 0.1;
    streamer.SetChannelMap(map);
    ASSERT_TRUE(session.ListenUdp(0, QStringLiteral("127.0.0.1")));
    session.SetUdpTargetHost(QStringLiteral("127.0.0.1"));
    QUdpSocket robot;
    streamer.SetTickInterval(TelemetryStreamer::kDefaultTick);
    streamer.Start();
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    robot.writeDatagram("V00000C6EM000005DCT0000019A", QHostAddress::LocalHost,
                        session.UdpLocalPort());

    const std::vector<QJsonObject> objects = listener.Receive(1);
    ASSERT_EQ(objects.size(), 1u);
    const QJsonObject& object = objects[0];
    EXPECT_DOUBLE_EQ(object["Battery"].toDouble(), 31.82);
    EXPECT_EQ(object["Motor 0"].toInt(), 1500);
    EXPECT_DOUBLE_EQ(object["Motor temperature"].toDouble(), 41.0);
    EXPECT_EQ(object.size(), 4); // and the timestamp
    EXPECT_GE(object["timestamp"].toDouble(), static_cast<double>(before - 1));
    EXPECT_LE(object["timestamp"].toDouble(),
              static_cast<double>(QDateTime::currentSecsSinceEpoch() + 1));
    EXPECT_EQ(streamer.Status().state, StreamStatus::State::Streaming);
}

// A tick sends the latest value of each channel, stamped with the latest frame's time; frames
// from before the start or after the stop are not taken.
TEST_F(TelemetryStreamerTest, OneObjectATickWhileOn) {
    Ingest("M00000001");
    streamer.Tick(); // off: nothing
    streamer.Start();
    Ingest("M00000002N00000003");
    now = 5250;
    Ingest("M00000004");
    streamer.Tick();
    streamer.Tick(); // nothing came since: nothing is sent
    streamer.Stop();
    Ingest("M00000005");
    streamer.Tick();
    streamer.Start();
    Ingest("N00000006");
    streamer.Tick();

    const std::vector<QJsonObject> objects = listener.Receive(2);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]["Motor 0"].toInt(), 4);
    EXPECT_EQ(objects[0]["Motor 1"].toInt(), 3);
    EXPECT_EQ(objects[1].keys(), (QStringList{"Motor 1", "timestamp"}));
    EXPECT_EQ(objects[1]["Motor 1"].toInt(), 6);
    EXPECT_EQ(streamer.DatagramsSent(), 2u);
}

TEST_F(TelemetryStreamerTest, ManyLongNamesGoInSeveralDatagramsUnderTheLimit) {
    ChannelMap map = ChannelMap::Defaults();
    std::string frames;
    for (char letter : kChannelLetters) {
        map.Find(letter)->name = std::string(60, letter);
        frames += std::string(1, letter) + "0000002A";
    }
    streamer.SetChannelMap(map);
    streamer.Start();
    Ingest(frames.c_str());
    streamer.Tick();
    const auto sent = static_cast<std::size_t>(streamer.DatagramsSent());
    ASSERT_GT(sent, 1u);
    const std::vector<QJsonObject> objects = listener.Receive(sent);
    ASSERT_EQ(objects.size(), sent);
    int fields = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        EXPECT_LT(listener.sizes[i], static_cast<qsizetype>(kStreamDatagramLimit));
        EXPECT_TRUE(objects[i].contains("timestamp"));
        fields += static_cast<int>(objects[i].size()) - 1;
    }
    EXPECT_EQ(fields, static_cast<int>(kChannelCount));
}

// A name with no address is looked up in the background; the stream says so and sends nothing.
TEST_F(TelemetryStreamerTest, AHostNotFoundIsAStatus) {
    QSignalSpy changes(&streamer, &TelemetryStreamer::StatusChanged);
    streamer.SetTarget(QStringLiteral("no-such-host.invalid"), listener.Port());
    streamer.Start();
    ASSERT_TRUE(
        WaitUntil([&] { return streamer.Status().state == StreamStatus::State::HostNotFound; }));
    Ingest("M00000001");
    streamer.Tick();
    EXPECT_EQ(streamer.DatagramsSent(), 0u);
    EXPECT_EQ(streamer.Status().host, QStringLiteral("no-such-host.invalid"));
    streamer.Stop();
    EXPECT_EQ(streamer.Status().state, StreamStatus::State::Off);
    EXPECT_GE(changes.count(), 2); // found nothing, then off
}

} // namespace telemetry_streamer_test
} // namespace torvane::testing
