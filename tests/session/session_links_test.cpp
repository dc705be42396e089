// The session with live links: what the links push goes through the one entry, what is sent is
// reported with its time, and failures come back as values.
#include "traffic_tap.h"

#include "test_support/event_wait.h"
#include "test_support/serial_pty.h"
#include "test_support/socket_faults.h"

#include "test_support/row_name.h"
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace torvane::testing {
namespace session_links_test {

// A loopback socket standing in for the robot.
class Robot {
public:
    Robot() { socket.bind(QHostAddress::LocalHost, 0); }
    QString Target() const { return QStringLiteral("127.0.0.1:%1").arg(socket.localPort()); }
    QByteArray Next() {
        if (!WaitUntil([this] { return socket.hasPendingDatagrams(); }))
            return {};
        return socket.receiveDatagram().data();
    }
    QUdpSocket socket;
};

class SessionLinksTest : public ::testing::Test {
protected:
    SessionLinksTest() {
        session.SetClock([this] { return Tick(now); });
        session.DropFramesUnderWay();
    }
    void Listen() { ASSERT_TRUE(session.ListenUdp(0, QStringLiteral("127.0.0.1"))); }

    int now = 100;
    ConsoleSession session;
    TrafficTap tap{session};
    Robot robot;
};

TEST_F(SessionLinksTest, DatagramsArriveWithSenderAndClockTime) {
    Listen();
    session.SetUdpTargetHost(QStringLiteral("127.0.0.1"));
    robot.socket.writeDatagram("V00000C6E", QHostAddress::LocalHost, session.UdpLocalPort());
    ASSERT_TRUE(WaitUntil([&] { return tap.events.size() == 2; }));
    EXPECT_EQ(tap.events,
              (std::vector<std::string>{"rx U 9 V00000C6E @100", "frame U V:3182:0 @100"}));
    EXPECT_EQ(tap.chunks[0].sender.port, robot.socket.localPort());
    EXPECT_TRUE(tap.chunks[0].sender.address.isEqual(QHostAddress::LocalHost,
                                                     QHostAddress::TolerantConversion));
}

TEST_F(SessionLinksTest, SerialBytesArriveThroughTheSameEntry) {
    PseudoTerminal line;
    ASSERT_TRUE(session.OpenSerial(line.Path()).Ok());
    line.Write("M000005");
    ASSERT_TRUE(WaitUntil([&] { return session.Counters(Link::Serial).bytes == 7; }));
    now = 101;
    line.Write("DC\r\n");
    ASSERT_TRUE(WaitUntil([&] { return !tap.Frames(Link::Serial).empty(); }));
    EXPECT_EQ(tap.Frames(Link::Serial), "M:1500:0");
    EXPECT_EQ(tap.events.back(), "frame S M:1500:0 @101");
}

// Raw text goes to the serial port first and then by UDP; each send is reported once, on its
// link, at the clock's time, with the bytes that went out.
TEST_F(SessionLinksTest, SentMessagesAreReportedPerLink) {
    PseudoTerminal line;
    ASSERT_TRUE(session.OpenSerial(line.Path()).Ok());
    Listen();
    now = 250;
    ASSERT_TRUE(session.SendRaw("hi\r", robot.Target()).Ok());
    EXPECT_EQ(robot.Next(), QByteArray("hi\r"));
    EXPECT_EQ(line.Read(3), "hi\r");
    now = 260;
    ASSERT_TRUE(session.SendUdp("S00FF0000S01FF0000", robot.Target()).Ok());
    EXPECT_EQ(robot.Next(), QByteArray("S00FF0000S01FF0000"));
    EXPECT_EQ(tap.events, (std::vector<std::string>{"sent S 3 hi\r @250", "sent U 3 hi\r @250",
                                                    "sent U 18 S00FF0000S01FF0000 @260"}));
}

TEST_F(SessionLinksTest, NothingSentIsNothingReported) {
    // No socket yet: raw text goes nowhere and nothing is checked.
    EXPECT_TRUE(session.SendRaw("x", QStringLiteral("127.0.0.1:abc")).Ok());
    EXPECT_FALSE(session.SendSerial("x"));
    // ...but a datagram, a stop above all, says it went nowhere.
    EXPECT_EQ(session.SendStop(QStringLiteral("127.0.0.1:1")).error, LinkError::NoSocket);
    Listen();
    // A target that resolves to no address sends nothing and says so.
    EXPECT_EQ(session.SendUdp("x", QStringLiteral("0.0.0.0:1")).error, LinkError::HostNotFound);
    EXPECT_TRUE(tap.events.empty());
}

struct FailureRow {
    const char* name;
    const char* text;
    const char* target;
    LinkError error;
    const char* subject;
};

class SendFailureTest : public SessionLinksTest,
                        public ::testing::WithParamInterface<FailureRow> {};

TEST_P(SendFailureTest, FailuresAreValuesAndSendNothing) {
    const FailureRow& row = GetParam();
    Listen();
    const LinkResult result = session.SendUdp(row.text, QString::fromLatin1(row.target));
    EXPECT_EQ(result.error, row.error);
    EXPECT_EQ(result.subject, row.subject);
    EXPECT_EQ(result.bytes, 0);
    EXPECT_TRUE(tap.events.empty());
    EXPECT_TRUE(session.UdpListening()) << "a refused send leaves the socket open";
}

INSTANTIATE_TEST_SUITE_P(
    Sends, SendFailureTest,
    ::testing::Values(
        FailureRow{"PortNotANumber", "x", "127.0.0.1:abc", LinkError::InvalidPortText, "abc"},
        FailureRow{"NoPort", "x", "127.0.0.1", LinkError::InvalidPortText, ""},
        FailureRow{"PortCheckedFirst", "", "127.0.0.1:4x", LinkError::InvalidPortText, "4x"},
        FailureRow{"EmptyText", "", "127.0.0.1:9", LinkError::EmptyMessage, ""}),
    RowName());

// A port nothing holds now, for a test to listen on.
quint16 FreePort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress);
    return probe.localPort();
}

// Listening again moves the socket to another port, and brings it back after a network error
// closed it; each time the robot is heard on the new socket only.
TEST_F(SessionLinksTest, ListensAgainOnAnotherPortAndAfterTheSocketClosed) {
    int closed = 0;
    QObject context;
    QObject::connect(&session, &ConsoleSession::UdpClosed, &context, [&] { ++closed; });
    Listen();
    const quint16 first = session.UdpLocalPort();
    const quint16 second = FreePort();
    ASSERT_TRUE(session.ListenUdp(second, QStringLiteral("127.0.0.1")));
    EXPECT_EQ(session.UdpLocalPort(), second);
    QUdpSocket formerPort;
    EXPECT_TRUE(formerPort.bind(QHostAddress::LocalHost, first, QAbstractSocket::DontShareAddress))
        << "the first socket is closed";
    robot.socket.writeDatagram("M00000001", QHostAddress::LocalHost, second);
    ASSERT_TRUE(WaitUntil([&] { return tap.Frames(Link::Udp) == "M:1:0"; }));

    ASSERT_TRUE(BreakDatagramSocket(second));
    EXPECT_EQ(session.SendUdp("x", robot.Target()).error, LinkError::SocketClosed);
    ASSERT_EQ(closed, 1);
    ASSERT_FALSE(session.UdpListening());

    ASSERT_TRUE(session.ListenUdp(0, QStringLiteral("127.0.0.1")));
    robot.socket.writeDatagram("M00000002", QHostAddress::LocalHost, session.UdpLocalPort());
    ASSERT_TRUE(WaitUntil([&] { return tap.Frames(Link::Udp) == "M:1:0 M:2:0"; }));
    EXPECT_EQ(closed, 1);
}

// After a network error closed the socket, it listens again by itself on the same port, so
// the next stop can go out without the operator's Enter.
TEST_F(SessionLinksTest, ASocketClosedByANetworkErrorReopensByItself) {
    QSignalSpy reopened(&session, &ConsoleSession::UdpReopened);
    Listen();
    const quint16 port = session.UdpLocalPort();
    ASSERT_TRUE(BreakDatagramSocket(port));
    EXPECT_EQ(session.SendStop(robot.Target()).error, LinkError::SocketClosed);
    ASSERT_FALSE(session.UdpListening());
    ASSERT_TRUE(reopened.wait(3000));
    EXPECT_EQ(session.UdpLocalPort(), port);
    EXPECT_TRUE(session.SendStop(robot.Target()).Ok());
    EXPECT_EQ(robot.Next(), QByteArray("S00FF0000S01FF0000"));
}

TEST_F(SessionLinksTest, AMissingDeviceIsAValueNamingIt) {
    const LinkResult result = session.OpenSerial(QStringLiteral("/dev/torvane-no-such-device"));
    EXPECT_EQ(result.error, LinkError::CannotOpenDevice);
    EXPECT_EQ(result.subject, "/dev/torvane-no-such-device");
    EXPECT_FALSE(session.SerialOpen());
}

TEST_F(SessionLinksTest, ALostDeviceIsReportedByName) {
    PseudoTerminal line;
    ASSERT_TRUE(session.OpenSerial(line.Path()).Ok());
    QString lost;
    QObject context;
    QObject::connect(&session, &ConsoleSession::SerialLost, &context,
                     [&](const QString& device) { lost = device; });
    line.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return !lost.isEmpty(); }));
    EXPECT_EQ(lost, line.Path());
    EXPECT_FALSE(session.SerialOpen());
}

} // namespace session_links_test
} // namespace torvane::testing
