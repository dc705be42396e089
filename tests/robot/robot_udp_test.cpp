// The running robot over UDP on loopback, with ports the system picks: telemetry reaches the
// console address, commands move the motors, and answers go to whoever sent last.
#include "robot/robot_node.h"

#include "telemetry_recorder.h"
#include "test_support/event_wait.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <vector>

namespace torvane::robot {
namespace robot_udp_test {

using torvane::testing::WaitUntil;

// Three frames of a channel letter and eight hex digits, then CR and LF: 29 bytes.
constexpr std::size_t kTelemetryLineBytes = 3 * 9 + 2;

// A socket the test reads by hand; a stand-in for the console.
class Peer {
public:
    // A constructor cannot use the ASSERT macros, so the result of the bind is kept for the test
    // to check. The system picks the port, and it is not shared.
    Peer() { bound_ = socket_.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress); }
    bool Bound() const { return bound_; }
    Endpoint Address() const {
        return {QHostAddress(QHostAddress::LocalHost), socket_.localPort()};
    }
    QUdpSocket& Socket() { return socket_; }

    // Empties the queue without waiting. Tests also call it just to throw away what has arrived so
    // far.
    std::vector<QNetworkDatagram> Take() {
        std::vector<QNetworkDatagram> datagrams;
        while (socket_.hasPendingDatagrams())
            datagrams.push_back(socket_.receiveDatagram());
        return datagrams;
    }

private:
    QUdpSocket socket_;
    bool bound_ = false;
};

// SetUp prepares the options but does not start the robot, so a test can still change them, as the
// one for the taken port does.
class RobotUdp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(console_.Bound());
        options_.udpPort = 0;
        options_.console = console_.Address();
    }

    // Starts the robot; the test stops at the first failed assertion.
    void Start() {
        robot_ = std::make_unique<RobotNode>(options_);
        // Connected before Start so that the log is complete from the first line; the tests
        // compare entries by position.
        QObject::connect(robot_.get(), &RobotNode::LogLine, robot_.get(),
                         [this](const QString& line) { log_.append(line); });
        const QString error = robot_->Start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // Port 0 was asked for, so this is the port the system chose. SendToRobot has nowhere to
        // send without it.
        ASSERT_NE(robot_->UdpPort(), 0);
    }

    // Sent from the peer's own socket, because the robot takes the sender's address as the new
    // destination for its telemetry.
    void SendToRobot(Peer& from, const QByteArray& bytes) {
        from.Socket().writeDatagram(bytes, QHostAddress::LocalHost, robot_->UdpPort());
    }

    // Reads datagrams arriving at `peer` into `recorder` until `done` or the timeout.
    template <class Done> bool Record(Peer& peer, testing::TelemetryRecorder& recorder, Done done) {
        return WaitUntil([&] {
            for (const QNetworkDatagram& datagram : peer.Take()) {
                // Telemetry must leave from the port on which the robot takes commands, so that a
                // console can answer to the address it hears from.
                EXPECT_EQ(datagram.senderPort(), robot_->UdpPort());
                EXPECT_EQ(static_cast<std::size_t>(datagram.data().size()), kTelemetryLineBytes)
                    << "one telemetry line per datagram";
                recorder.Feed(datagram.data().toStdString());
            }
            // Asked after the queue is empty, so `done` judges the newest sample.
            return done();
        });
    }

    Peer console_;
    RobotOptions options_;
    std::unique_ptr<RobotNode> robot_;
    QStringList log_;
};

TEST_F(RobotUdp, TelemetryReachesTheConsoleAddress) {
    Start();
    testing::TelemetryRecorder recorder;
    // Nothing has been sent to the robot yet: telemetry has to flow to the configured address
    // without being asked for.
    ASSERT_TRUE(Record(console_, recorder, [&] { return recorder.Samples().size() >= 3; }));
    EXPECT_EQ(recorder.StrayFrames(), 0);
    for (const Telemetry& sample : recorder.Samples()) {
        EXPECT_EQ(sample.motor0, 0);
        EXPECT_EQ(sample.motor1, 0);
        EXPECT_NEAR(sample.battery, 3180, 5) << "a charged pack, about 12.4 V";
    }
}

TEST_F(RobotUdp, SetPointsRampTheMotorsAndTelemetryFollowsTheSender) {
    Start();
    // A second address, different from the configured console, so that a change of destination can
    // be seen.
    Peer commander;
    ASSERT_TRUE(commander.Bound());
    SendToRobot(commander, "S006405DCS016405DC");

    testing::TelemetryRecorder recorder;
    ASSERT_TRUE(Record(commander, recorder, [&] { return !recorder.Empty(); }))
        << "no telemetry came back to the sender";
    EXPECT_EQ(robot_->TelemetryTarget(), commander.Address());
    // Clears the old address now that the target has changed; the check at the end can then demand
    // that nothing more arrived there.
    console_.Take(); // whatever was sent before the command

    ASSERT_TRUE(Record(commander, recorder, [&] {
        return !recorder.Empty() && recorder.Last().motor0 == 1500 &&
               recorder.Last().motor1 == 1500;
    })) << "the motors did not reach 1500";

    std::int32_t previous = 0;
    // The recorder has run since the first telemetry after the command, so its samples show the
    // ramp on the way up, not just its end. Both motors were given 100 and 1500 and must agree in
    // every sample.
    for (const Telemetry& sample : recorder.Samples()) {
        EXPECT_GE(sample.motor0, previous) << "the ramp went backwards";
        EXPECT_LE(sample.motor0, 1500) << "the ramp overshot";
        EXPECT_EQ(sample.motor1, sample.motor0) << "same set-point, same ramp";
        previous = sample.motor0;
    }
    EXPECT_GT(recorder.Samples().size(), 2U) << "the speed jumped instead of ramping";
    // Loopback delivers on send, so anything sent to the old address would be here now.
    EXPECT_TRUE(console_.Take().empty()) << "telemetry still went to the console address";
}

TEST_F(RobotUdp, StopBringsTheMotorsToZero) {
    Start();
    // Motor 0 goes to 1500 and motor 1 to 0xFA24 = -1500, both at 255, so the stop has to bring
    // one speed down and the other up to zero.
    SendToRobot(console_, "S00FF05DCS01FFFA24");
    testing::TelemetryRecorder recorder;
    ASSERT_TRUE(Record(console_, recorder, [&] {
        return !recorder.Empty() && recorder.Last().motor0 == 1500 &&
               recorder.Last().motor1 == -1500;
    }));
    SendToRobot(console_, "S00FF0000S01FF0000");
    // No test for Empty is needed here, since the recorder still holds the samples of the first
    // wait.
    ASSERT_TRUE(Record(console_, recorder,
                       [&] { return recorder.Last().motor0 == 0 && recorder.Last().motor1 == 0; }));
}

TEST_F(RobotUdp, EachDatagramIsReadOnItsOwn) {
    Start();
    // Raw text leaves a frame unfinished; it must not swallow the next command.
    SendToRobot(console_, "R0000");
    SendToRobot(console_, "S006405DCS016405DC");
    // A frame cut over two datagrams is not joined: the console sends messages whole.
    SendToRobot(console_, "S0001");
    SendToRobot(console_, "0001");
    // One log line for each of the four datagrams. They come from the configured console address,
    // so no line about a new telemetry target is mixed in.
    ASSERT_TRUE(WaitUntil([&] { return log_.size() >= 4; }));

    const QString from = QStringLiteral("udp ") + EndpointText(console_.Address());
    EXPECT_EQ(log_.value(0), from + R"( "R0000" -> incomplete frame dropped)");
    EXPECT_EQ(log_.value(1), from + R"( "S006405DCS016405DC" -> motor 0: speed 1500, )"
                                    R"(acceleration 100; motor 1: speed 1500, acceleration 100)");
    EXPECT_EQ(log_.value(2), from + R"( "S0001" -> incomplete frame dropped)");
    // With the start "S0001" dropped, these four digits have no channel letter before them and
    // form no frame.
    EXPECT_EQ(log_.value(3), from + R"( "0001" -> no frame)");
    // The targets are those of the second datagram, so neither the cut frame after it nor the raw
    // text before it had any effect.
    EXPECT_EQ(robot_->Simulation().Motor(0).Target(), 1500);
    EXPECT_EQ(robot_->Simulation().Motor(1).Target(), 1500);
}

// Two datagrams give three lines, as the notice of the new address follows the first. These frames
// change no motor, yet they move the telemetry: for that it is enough to have sent something. The
// values are 0x0C = 12 and 0x05DC = 1500.
TEST_F(RobotUdp, ANewSenderIsLoggedOnce) {
    Start();
    Peer commander;
    ASSERT_TRUE(commander.Bound());
    SendToRobot(commander, "M0000000C");
    SendToRobot(commander, "V000005DC");
    ASSERT_TRUE(WaitUntil([&] { return log_.size() >= 3; }));
    const QString from = EndpointText(commander.Address());
    EXPECT_EQ(log_.value(0), "udp " + from + R"( "M0000000C" -> channel M value 12: no effect)");
    EXPECT_EQ(log_.value(1), "telemetry now goes to " + from);
    EXPECT_EQ(log_.value(2), "udp " + from + R"( "V000005DC" -> channel V value 1500: no effect)");
    EXPECT_EQ(robot_->Simulation().Motor(0).Target(), 0);
}

TEST_F(RobotUdp, APortAlreadyTakenIsRefusedClearly) {
    Peer holder;
    ASSERT_TRUE(holder.Bound());
    options_.udpPort = holder.Address().port;
    // A robot of its own instead of the fixture's Start, which asserts success while this test
    // expects an error text.
    RobotNode robot(options_);
    EXPECT_EQ(
        robot.Start(),
        QStringLiteral("UDP port %1 on 127.0.0.1 is already in use").arg(holder.Address().port));
    // After the refusal the robot must report no port, as if UDP had never been opened.
    EXPECT_EQ(robot.UdpPort(), 0);
}

} // namespace robot_udp_test
} // namespace torvane::robot
