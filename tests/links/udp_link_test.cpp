// UdpLink over loopback: listening, receiving, sending and the failures it must survive.
// Every socket here is bound to 127.0.0.1 (or all interfaces) on a port the system picks (one
// test tries 4464 for the port wrap), and every datagram goes to 127.0.0.1.
#include "links/udp_link.h"

#include "channels/conversions.h"
#include "link_result_testing.h"
#include "test_support/event_wait.h"
#include "test_support/socket_faults.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace torvane {
namespace udp_link_test {

using namespace std::chrono_literals;

constexpr int kSendAttempts = 100;
// Room for a datagram that must not be pushed to show up anyway.
constexpr std::chrono::milliseconds kQuietPeriod = 50ms;
using testing::ProcessEventsFor;
using testing::WaitUntil;

QString LoopbackAddress(quint16 port) {
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

// The far end: a plain socket on loopback that sends to the link and collects what it sends.
class Peer {
public:
    struct Received {
        std::string bytes;
        QHostAddress sender;
        quint16 senderPort = 0;
    };

    explicit Peer(quint16 port = 0) { bound_ = socket_.bind(QHostAddress::LocalHost, port); }

    bool Bound() const { return bound_; }
    quint16 Port() const { return socket_.localPort(); }
    QString Address() const { return LoopbackAddress(Port()); }

    // Sends to 127.0.0.1:port, retrying while the system cannot take the datagram.
    void SendTo(quint16 port, const std::string& bytes) {
        for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
            const qint64 sent = socket_.writeDatagram(
                bytes.data(), static_cast<qint64>(bytes.size()), QHostAddress::LocalHost, port);
            if (sent == static_cast<qint64>(bytes.size()))
                return;
            QTest::qWait(1);
        }
        ADD_FAILURE() << "peer could not send " << bytes.size() << " bytes";
    }

    std::optional<Received> Next() {
        if (!WaitUntil([this] { return socket_.hasPendingDatagrams(); }))
            return std::nullopt;
        Received received;
        received.bytes.resize(static_cast<std::size_t>(socket_.pendingDatagramSize()));
        const qint64 read =
            socket_.readDatagram(received.bytes.data(), static_cast<qint64>(received.bytes.size()),
                                 &received.sender, &received.senderPort);
        received.bytes.resize(static_cast<std::size_t>(std::max<qint64>(read, 0)));
        return received;
    }

    // Loopback keeps order: if `marker`, sent after whatever was under test, is the next thing
    // to arrive, nothing else arrived.
    void ExpectNothingBefore(const std::string& marker) {
        const std::optional<Received> next = Next();
        ASSERT_TRUE(next.has_value()) << "marker never arrived";
        EXPECT_EQ(next->bytes, marker) << "a datagram arrived that should not have been sent";
    }

private:
    QUdpSocket socket_;
    bool bound_ = false;
};

// Collects every datagram the link pushes, as the session does. `react`, when given, runs after
// each one is recorded, with the count so far: a receiver that does more than record.
class DatagramRecorder {
public:
    struct Pushed {
        std::string payload;
        QHostAddress sender;
        quint16 senderPort = 0;
    };

    explicit DatagramRecorder(UdpLink& link, std::function<void(std::size_t)> react = {})
        : react_(std::move(react)) {
        QObject::connect(
            &link, &UdpLink::DatagramReceived, &context_,
            [this](const QByteArray& payload, const QHostAddress& sender, quint16 senderPort) {
                if (handling_)
                    ++reentered;
                datagrams.push_back({payload.toStdString(), sender, senderPort});
                handling_ = true;
                if (react_)
                    react_(datagrams.size());
                handling_ = false;
            });
        QObject::connect(&link, &UdpLink::Closed, &context_, [this] { ++closed; });
    }

    bool WaitForCount(std::size_t count) {
        return WaitUntil([&] { return datagrams.size() >= count; });
    }

    std::vector<std::string> Payloads() const {
        std::vector<std::string> payloads;
        for (const Pushed& datagram : datagrams)
            payloads.push_back(datagram.payload);
        return payloads;
    }

    std::vector<Pushed> datagrams;
    int closed = 0;
    int reentered = 0; // datagrams pushed while the previous one was still being handled

private:
    std::function<void(std::size_t)> react_;
    bool handling_ = false;
    QObject context_;
};

// Sends `count` numbered datagrams from `peer` to `port` before the event loop runs again, so
// they all wait for the link at once; returns them in the order sent.
std::vector<std::string> SendBurst(Peer& peer, quint16 port, int count) {
    std::vector<std::string> sent;
    for (int i = 0; i < count; ++i) {
        sent.push_back("N" + HexUpper(static_cast<std::uint32_t>(i), 8) + "-datagram-" +
                       std::to_string(i));
        peer.SendTo(port, sent.back());
    }
    return sent;
}

// Puts /dev/null where the link's socket was, so its next send fails with ENOTSOCK, an error
// outside the tolerated list.
void BreakSocketOf(const UdpLink& link) {
    ASSERT_TRUE(testing::BreakDatagramSocket(link.LocalPort()));
}

// ---- Listening ----

class UdpListen : public ::testing::TestWithParam<const char*> {};

TEST_P(UdpListen, PortZeroListensOnAPortTheSystemChose) {
    UdpLink link;
    EXPECT_TRUE(link.ListenOn(0, QString::fromLatin1(GetParam())));
    EXPECT_TRUE(link.SocketCreated());
    EXPECT_TRUE(link.Listening());
    EXPECT_NE(link.LocalPort(), 0);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, UdpListen, ::testing::Values("127.0.0.1", "0.0.0.0"),
                         [](const auto& row) {
                             return row.index == 0 ? std::string("Loopback") : std::string("All");
                         });

// The robot is reached directly. A proxy the system names for UDP (SOCKS, the one kind that
// carries it; here one that refuses every connection) must take neither the listening nor the
// sending; asking the system for one also cost the window's first frame some 5 ms.
TEST(UdpLinkState, ASystemProxyIsNotTheWayToTheRobot) {
    Peer peer; // bound before the proxy is named
    ASSERT_TRUE(peer.Bound());
    struct ProxyNamed {
        ProxyNamed() : saved(qgetenv("http_proxy")) {
            qputenv("http_proxy", "socks5://127.0.0.1:1");
        }
        ~ProxyNamed() {
            if (saved.isNull())
                qunsetenv("http_proxy");
            else
                qputenv("http_proxy", saved);
        }
        QByteArray saved;
    } proxyNamed;

    UdpLink link;
    ASSERT_TRUE(link.ListenOn(0, QStringLiteral("127.0.0.1")));
    EXPECT_EQ(link.SendDatagram("M00000000", peer.Address()), (LinkResult{LinkError::None, "", 9}));
    const std::optional<Peer::Received> got = peer.Next();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, "M00000000");
    EXPECT_EQ(got->senderPort, link.LocalPort());
}

TEST(UdpLinkState, NewLinkHasNoSocket) {
    UdpLink link;
    EXPECT_FALSE(link.SocketCreated());
    EXPECT_FALSE(link.Listening());
    EXPECT_EQ(link.LocalPort(), 0);
    EXPECT_EQ(link.ReceiveBufferSize(), 0);
}

struct ConflictCase {
    const char* name;
    const char* holderInterface;
    QAbstractSocket::BindMode holderMode;
    const char* linkInterface;
};

// Rows print as their names, so test listings stay readable.
void PrintTo(const ConflictCase& row, std::ostream* out) {
    *out << row.name;
}

class UdpBindConflict : public ::testing::TestWithParam<ConflictCase> {};

TEST_P(UdpBindConflict, FailsQuietlyAndKeepsTheClosedSocket) {
    const ConflictCase& c = GetParam();
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress(QString::fromLatin1(c.holderInterface)), 0, c.holderMode));

    UdpLink link;
    DatagramRecorder recorder(link);
    EXPECT_FALSE(link.ListenOn(holder.localPort(), QString::fromLatin1(c.linkInterface)));
    EXPECT_TRUE(link.SocketCreated());
    EXPECT_FALSE(link.Listening());
    EXPECT_EQ(link.LocalPort(), 0);
    EXPECT_EQ(link.ReceiveBufferSize(), 0);

    // What comes to that port is the holder's; the link pushes none of it.
    Peer peer;
    ASSERT_TRUE(peer.Bound());
    peer.SendTo(holder.localPort(), "V00000001");
    ASSERT_TRUE(WaitUntil([&] { return holder.hasPendingDatagrams(); }));
    ProcessEventsFor(kQuietPeriod);
    EXPECT_TRUE(recorder.datagrams.empty());
}

// A holder that allows sharing still blocks us: the link itself never shares its port.
INSTANTIATE_TEST_SUITE_P(
    Holders, UdpBindConflict,
    ::testing::Values(
        ConflictCase{"SameInterface", "127.0.0.1", QAbstractSocket::DontShareAddress, "127.0.0.1"},
        ConflictCase{"HolderShares", "127.0.0.1", QAbstractSocket::ShareAddress, "127.0.0.1"},
        ConflictCase{"LinkOnAllInterfaces", "127.0.0.1", QAbstractSocket::DontShareAddress,
                     "0.0.0.0"},
        ConflictCase{"HolderOnAllInterfaces", "0.0.0.0", QAbstractSocket::DontShareAddress,
                     "127.0.0.1"}),
    [](const auto& row) { return std::string(row.param.name); });

class UdpBadInterface : public ::testing::TestWithParam<const char*> {};

TEST_P(UdpBadInterface, IsRefusedWithoutRaising) {
    UdpLink link;
    EXPECT_FALSE(link.ListenOn(0, QString::fromLatin1(GetParam())));
    EXPECT_TRUE(link.SocketCreated());
    EXPECT_FALSE(link.Listening());
}

INSTANTIATE_TEST_SUITE_P(Texts, UdpBadInterface,
                         ::testing::Values("", "not an address", "::1", "localhost"));

TEST(UdpLinkState, ReceiveBufferIsGrownPastTheDefault) {
    UdpLink link;
    ASSERT_TRUE(link.ListenOn(0, QStringLiteral("127.0.0.1")));
    const int granted = link.ReceiveBufferSize();
    std::cout << "receive buffer granted: " << granted << " bytes\n";
    RecordProperty("receive_buffer_bytes", granted);
    constexpr int kOneMiB = 1024 * 1024;
    if (::geteuid() == 0)
        EXPECT_GE(granted, kOneMiB);
    else
        EXPECT_GT(granted, 0);
}

// ---- Receiving ----

class UdpReceiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.Bound());
        ASSERT_TRUE(link.ListenOn(0, QStringLiteral("127.0.0.1")));
    }

    UdpLink link;
    Peer peer;
};

TEST_F(UdpReceiveTest, OneDatagramIsPushedOnceWithItsSender) {
    DatagramRecorder recorder(link);
    peer.SendTo(link.LocalPort(), "V000005DC");
    ASSERT_TRUE(recorder.WaitForCount(1));
    ProcessEventsFor(kQuietPeriod); // room for a second, unwanted push
    ASSERT_EQ(recorder.datagrams.size(), 1U);
    const DatagramRecorder::Pushed& got = recorder.datagrams.front();
    EXPECT_EQ(got.payload, "V000005DC");
    EXPECT_EQ(got.sender, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(got.senderPort, peer.Port());
}

// Far more datagrams wait than one socket notification hands out: the rest must come with
// later notifications, none lost, repeated or out of order.
TEST_F(UdpReceiveTest, BurstArrivesWholeInOrderWithOnePushEach) {
    constexpr int kBurst = 2000;
    DatagramRecorder recorder(link);
    const std::vector<std::string> sent = SendBurst(peer, link.LocalPort(), kBurst);
    ASSERT_TRUE(recorder.WaitForCount(kBurst))
        << "only " << recorder.datagrams.size() << " arrived";
    ProcessEventsFor(kQuietPeriod);
    EXPECT_EQ(recorder.Payloads(), sent);
    EXPECT_TRUE(link.Listening());
}

// A waiting backlog is handed out a round per notification and a round per queued call, never
// more queued calls than one: the event loop runs every call queued before its turn began, so
// each extra call queued per turn made every later turn longer, and a flood held timers back for
// tens of milliseconds. Each turn must hand out about the same few rounds.
TEST_F(UdpReceiveTest, BacklogIsHandedOutInTurnsThatDoNotGrow) {
    constexpr int kBurst = 2000;
    // Two rounds of 64 a turn: the socket's notification and the one queued call.
    constexpr std::size_t kMostPerTurn = 2 * 64;
    DatagramRecorder recorder(link);
    SendBurst(peer, link.LocalPort(), kBurst);
    std::size_t before = 0;
    std::size_t mostInATurn = 0;
    for (int turn = 0; turn < 4 * kBurst && recorder.datagrams.size() < kBurst; ++turn) {
        QCoreApplication::processEvents();
        mostInATurn = std::max(mostInATurn, recorder.datagrams.size() - before);
        before = recorder.datagrams.size();
    }
    EXPECT_EQ(recorder.datagrams.size(), std::size_t{kBurst});
    EXPECT_LE(mostInATurn, kMostPerTurn);
}

// Datagrams keep coming from another thread while earlier ones are taken, so a socket
// notification may announce a datagram that a later round of reading has taken already.
// Reception once stopped for good there: that notification was never answered by a read, and
// Qt raised no further one.
TEST_F(UdpReceiveTest, StreamFromAnotherThreadKeepsFlowing) {
    constexpr int kDatagrams = 30000;
    constexpr int kMostUnread = 500; // well inside the receive buffer: nothing is dropped
    std::atomic<int> taken{0};
    DatagramRecorder recorder(link, [&](std::size_t count) { taken = static_cast<int>(count); });
    const quint16 port = link.LocalPort();
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < kDatagrams && !stop; ++i) {
            for (int spins = 0; i - taken > kMostUnread && !stop && spins < 100000; ++spins)
                std::this_thread::yield();
            const std::string payload = "M" + HexUpper(static_cast<std::uint32_t>(i), 8);
            ::sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to),
                     sizeof to);
        }
        ::close(fd);
    });
    const bool all = recorder.WaitForCount(kDatagrams);
    stop = true;
    sender.join();
    ASSERT_TRUE(all) << "reception stopped after " << recorder.datagrams.size();
    for (int i = 0; i < kDatagrams; ++i)
        ASSERT_EQ(recorder.datagrams[static_cast<std::size_t>(i)].payload,
                  "M" + HexUpper(static_cast<std::uint32_t>(i), 8));
}

TEST_F(UdpReceiveTest, LargeDatagramIsPushedWhole) {
    constexpr std::size_t kLargeBytes = 60000;
    std::string large(kLargeBytes, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>('A' + i % 23);
    DatagramRecorder recorder(link);
    peer.SendTo(link.LocalPort(), large);
    ASSERT_TRUE(recorder.WaitForCount(1));
    EXPECT_EQ(recorder.datagrams.front().payload.size(), kLargeBytes);
    EXPECT_EQ(recorder.datagrams.front().payload, large);
}

// Regression: a zero-byte datagram closed the socket for the rest of the run.
TEST_F(UdpReceiveTest, ZeroByteDatagramIsPushedEmptyAndListeningGoesOn) {
    DatagramRecorder recorder(link);
    peer.SendTo(link.LocalPort(), "");
    ASSERT_TRUE(recorder.WaitForCount(1));
    EXPECT_EQ(recorder.datagrams.front().payload, "");
    EXPECT_EQ(recorder.datagrams.front().senderPort, peer.Port());
    EXPECT_TRUE(link.Listening());
    peer.SendTo(link.LocalPort(), "V00000001");
    ASSERT_TRUE(recorder.WaitForCount(2));
    EXPECT_EQ(recorder.datagrams.back().payload, "V00000001");
    EXPECT_EQ(recorder.closed, 0);
}

// A receiver that reconfigures the link from inside the signal, while more datagrams wait.
struct ReopenCase {
    const char* name;
    const char* interfaceAddress; // what the receiver listens on instead
    bool listensAgain;
};

void PrintTo(const ReopenCase& row, std::ostream* out) {
    *out << row.name;
}

class UdpReceiverCloses : public UdpReceiveTest,
                          public ::testing::WithParamInterface<ReopenCase> {};

// Datagrams that waited on the closed socket go with it: none may be pushed afterwards.
TEST_P(UdpReceiverCloses, NothingMoreIsPushedFromTheOldSocket) {
    const ReopenCase& c = GetParam();
    const quint16 oldPort = link.LocalPort();
    bool relistened = false;
    DatagramRecorder recorder(link, [&](std::size_t count) {
        if (count == 1)
            relistened = link.ListenOn(0, QString::fromLatin1(c.interfaceAddress));
    });
    SendBurst(peer, oldPort, 10);
    ASSERT_TRUE(recorder.WaitForCount(1));
    ProcessEventsFor(kQuietPeriod);
    EXPECT_EQ(recorder.datagrams.size(), 1U);
    EXPECT_EQ(relistened, c.listensAgain);
    EXPECT_EQ(link.Listening(), c.listensAgain);
    EXPECT_EQ(recorder.closed, 0) << "a close the receiver asked for is no socket error";

    // The link goes on: listening on a fresh socket receives again.
    if (!link.Listening()) {
        ASSERT_TRUE(link.ListenOn(0, QStringLiteral("127.0.0.1")));
    }
    peer.SendTo(link.LocalPort(), "after");
    ASSERT_TRUE(recorder.WaitForCount(2));
    EXPECT_EQ(recorder.datagrams.back().payload, "after");
}

INSTANTIATE_TEST_SUITE_P(Receivers, UdpReceiverCloses,
                         ::testing::Values(ReopenCase{"ListenFailsSoTheSocketCloses",
                                                      "not an address", false},
                                           ReopenCase{"ListensOnAnotherPort", "127.0.0.1", true}),
                         [](const auto& row) { return std::string(row.param.name); });

// The window shows a modal error box from inside the receive path, and that box runs its own
// event loop. Reception must carry on once it returns, wherever in a notification's share of
// datagrams it happened.
TEST_F(UdpReceiveTest, ReceiverRunningTheEventLoopDoesNotStallReception) {
    constexpr int kBurst = 300;
    DatagramRecorder recorder(link, [](std::size_t) { QCoreApplication::processEvents(); });
    const std::vector<std::string> sent = SendBurst(peer, link.LocalPort(), kBurst);
    ASSERT_TRUE(recorder.WaitForCount(kBurst))
        << "only " << recorder.datagrams.size() << " arrived";
    ProcessEventsFor(kQuietPeriod);
    EXPECT_EQ(recorder.Payloads(), sent);
    EXPECT_EQ(recorder.reentered, 0);
}

// ---- Sending ----

class UdpSendTest : public UdpReceiveTest {};

struct BytesCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const BytesCase& row, std::ostream* out) {
    *out << row.name;
}

class UdpSendBytes : public UdpSendTest, public ::testing::WithParamInterface<BytesCase> {};

TEST_P(UdpSendBytes, ArriveExactlyFromTheListenPort) {
    const std::string& bytes = GetParam().bytes;
    EXPECT_EQ(link.SendDatagram(bytes, peer.Address()),
              (LinkResult{LinkError::None, "", static_cast<std::int64_t>(bytes.size())}));
    const std::optional<Peer::Received> got = peer.Next();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, bytes);
    EXPECT_EQ(got->sender, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(got->senderPort, link.LocalPort());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UdpSendBytes,
    ::testing::Values(BytesCase{"ChannelFrame", "M0000000C"}, BytesCase{"OneByte", "x"},
                      BytesCase{"EmbeddedNulAndHighBytes", std::string("a\0b\xff\x80 \r\n", 8)},
                      BytesCase{"Utf8", "Gr\xc3\xbc\xc3\x9f"}),
    [](const auto& row) { return std::string(row.param.name); });

// The send never waits for a name server: until the look-up has answered, a name sends nothing
// and says so.
TEST_F(UdpSendTest, HostNameIsLookedUpInTheBackground) {
    const QString target = QStringLiteral("localhost:%1").arg(peer.Port());
    EXPECT_EQ(link.SendDatagram("early", target),
              (LinkResult{LinkError::HostLookingUp, "localhost", 0}));
    QSignalSpy resolved(&link.Resolver(), &TargetResolver::Resolved);
    ASSERT_TRUE(resolved.wait(5000));
    EXPECT_EQ(link.SendDatagram("hello", target), (LinkResult{LinkError::None, "", 5}));
    const std::optional<Peer::Received> got = peer.Next();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, "hello");
    EXPECT_EQ(got->senderPort, link.LocalPort());
}

TEST_F(UdpSendTest, PortAbove65535WrapsToItsLow16Bits) {
    constexpr quint16 kWrapped = 4464; // 70000 - 65536
    Peer target(kWrapped);
    if (!target.Bound())
        GTEST_SKIP() << "port 4464 is taken here; the wrap is covered by the target address tests";
    EXPECT_EQ(link.SendDatagram("wrapped", QStringLiteral("127.0.0.1:70000")),
              (LinkResult{LinkError::None, "", 7}));
    const std::optional<Peer::Received> got = target.Next();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, "wrapped");
}

struct ToleratedCase {
    const char* name;
    std::string text;
    const char* address; // %1 is the peer's port
};

void PrintTo(const ToleratedCase& row, std::ostream* out) {
    *out << row.name;
}

class UdpToleratedSendFailure : public UdpSendTest,
                                public ::testing::WithParamInterface<ToleratedCase> {};

// Each of these sends nothing and is no error for the operator; the socket keeps sending and
// receiving.
TEST_P(UdpToleratedSendFailure, DropsTheDatagramAndKeepsTheSocket) {
    const ToleratedCase& c = GetParam();
    DatagramRecorder recorder(link);
    EXPECT_EQ(link.SendDatagram(c.text, QString::fromLatin1(c.address).arg(peer.Port())),
              LinkResult{});
    EXPECT_TRUE(link.Listening());
    EXPECT_EQ(recorder.closed, 0);

    EXPECT_EQ(link.SendDatagram("marker", peer.Address()), (LinkResult{LinkError::None, "", 6}));
    peer.ExpectNothingBefore("marker");
    peer.SendTo(link.LocalPort(), "reply");
    ASSERT_TRUE(recorder.WaitForCount(1));
    EXPECT_EQ(recorder.datagrams.front().payload, "reply");
}

// Linux delivers datagrams for 0.0.0.0 to this host, so the unspecified-address rows also guard
// against a failed lookup reaching a local program.
INSTANTIATE_TEST_SUITE_P(Failures, UdpToleratedSendFailure,
                         ::testing::Values(ToleratedCase{"DestinationPortZero", "x", "127.0.0.1:0"},
                                           ToleratedCase{"PortWrappingToZero", "x",
                                                         "127.0.0.1:65536"},
                                           ToleratedCase{"TooLongForOneDatagram",
                                                         std::string(70000, 'a'), "127.0.0.1:%1"}),
                         [](const auto& row) { return std::string(row.param.name); });

// A target with no address to send to sends nothing and says so, rather than passing for sent.
// Linux delivers datagrams for 0.0.0.0 to this host, so that row also guards against a failed
// look-up reaching a local program.
TEST_F(UdpSendTest, NoAddressSendsNothingAndSaysSo) {
    for (const char* host : {"0.0.0.0", ""}) {
        const QString address = QStringLiteral("%1:%2").arg(QLatin1String(host)).arg(peer.Port());
        EXPECT_EQ(link.SendDatagram("x", address), (LinkResult{LinkError::HostNotFound, host}))
            << host;
    }
    EXPECT_TRUE(link.Listening());
    EXPECT_EQ(link.SendDatagram("marker", peer.Address()), (LinkResult{LinkError::None, "", 6}));
    peer.ExpectNothingBefore("marker");
}

// Regression guard for the fatal path: an error outside the tolerated list closes the socket
// once and for all, and the link then behaves as after a failed bind.
TEST_F(UdpSendTest, FatalSendErrorClosesTheSocketAndSaysSo) {
    DatagramRecorder recorder(link);
    BreakSocketOf(link);
    EXPECT_EQ(link.SendDatagram("x", peer.Address()), (LinkResult{LinkError::SocketClosed, ""}));
    EXPECT_EQ(recorder.closed, 1);
    EXPECT_FALSE(link.Listening());
    EXPECT_TRUE(link.SocketCreated());

    EXPECT_EQ(link.SendDatagram("x", peer.Address()), (LinkResult{LinkError::SocketClosed, ""}));
    EXPECT_EQ(link.SendDatagram("", peer.Address()), (LinkResult{LinkError::EmptyMessage, ""}));
    EXPECT_EQ(link.SendDatagram("x", QStringLiteral("127.0.0.1:abc")),
              (LinkResult{LinkError::InvalidPortText, "abc"}));
    EXPECT_EQ(recorder.closed, 1);
}

// A firewall rule of this machine that drops the console's datagrams makes the kernel refuse
// the send (EPERM on Linux). Regression: that closed the socket for the rest of the run, so the
// console stopped hearing the robot too. The kernel refuses here through a filter that the
// child process of a death test installs; the child exits 0 when all went as it should. The
// sockets are made before the child is forked: Qt's proxy lookup, which a bind makes, waits for
// a thread that a forked child does not have.
class UdpRefusedSendDeathTest : public UdpReceiveTest, public ::testing::WithParamInterface<int> {
protected:
    static void ExitUnless(bool holds, const char* what) {
        if (holds)
            return;
        std::fprintf(stderr, "failed: %s\n", what);
        std::_Exit(1);
    }

    // Runs in the child.
    void SendRefusedBySystem(DatagramRecorder& recorder) {
        if (!testing::RefuseSendsFrom(testing::FindDatagramDescriptor(link.LocalPort()),
                                      GetParam())) {
            std::fprintf(stderr, "no seccomp filter here\n");
            std::_Exit(0);
        }
        const LinkResult result = link.SendDatagram("M0000000C", peer.Address());
        ExitUnless(result == LinkResult{LinkError::SendRefused, peer.Address().toStdString()},
                   "the send is reported as refused, naming the target");
        ExitUnless(link.Listening() && recorder.closed == 0, "the socket stays open");
        ExitUnless(link.SendDatagram("again", peer.Address()).error == LinkError::SendRefused,
                   "the next send is refused again, not dropped silently");
        peer.SendTo(link.LocalPort(), "V00000001");
        ExitUnless(recorder.WaitForCount(1) && recorder.Payloads().back() == "V00000001",
                   "the robot is still heard");
        std::_Exit(0);
    }
};

TEST_P(UdpRefusedSendDeathTest, IsReportedAndTheSocketKeepsReceiving) {
    GTEST_FLAG_SET(death_test_style, "fast");
    DatagramRecorder recorder(link);
    EXPECT_EXIT(SendRefusedBySystem(recorder), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Errors, UdpRefusedSendDeathTest, ::testing::Values(EPERM, EACCES),
                         [](const auto& row) {
                             return row.param == EPERM ? std::string("NotPermitted")
                                                       : std::string("AccessDenied");
                         });

// ---- Send errors, in every state that has a socket ----

enum class LinkState { Listening, BindFailed, ClosedAfterError };

struct SendErrorCase {
    const char* name;
    std::string text;
    const char* address; // %1 is the peer's port
    LinkError error;
    const char* subject;
};

void PrintTo(const SendErrorCase& row, std::ostream* out) {
    *out << row.name;
}

const char* StateName(LinkState state) {
    switch (state) {
    case LinkState::Listening:
        return "Listening";
    case LinkState::BindFailed:
        return "BindFailed";
    case LinkState::ClosedAfterError:
        return "ClosedAfterError";
    }
    return "?";
}

void PrintTo(LinkState state, std::ostream* out) {
    *out << StateName(state);
}

class UdpSendError : public ::testing::TestWithParam<std::tuple<SendErrorCase, LinkState>> {};

TEST_P(UdpSendError, ReportsTheErrorAndSendsNothing) {
    const auto& [c, state] = GetParam();
    Peer peer;
    ASSERT_TRUE(peer.Bound());
    UdpLink link;
    QUdpSocket holder;
    switch (state) {
    case LinkState::Listening:
        ASSERT_TRUE(link.ListenOn(0, QStringLiteral("127.0.0.1")));
        break;
    case LinkState::BindFailed:
        ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0));
        ASSERT_FALSE(link.ListenOn(holder.localPort(), QStringLiteral("127.0.0.1")));
        break;
    case LinkState::ClosedAfterError:
        ASSERT_TRUE(link.ListenOn(0, QStringLiteral("127.0.0.1")));
        BreakSocketOf(link);
        link.SendDatagram("x", peer.Address());
        ASSERT_FALSE(link.Listening());
        break;
    }

    const QString address = QString::fromLatin1(c.address).arg(peer.Port());
    EXPECT_EQ(link.SendDatagram(c.text, address), (LinkResult{c.error, c.subject}));

    QUdpSocket marker;
    marker.writeDatagram("marker", 6, QHostAddress::LocalHost, peer.Port());
    peer.ExpectNothingBefore("marker");
}

std::string SendErrorRowName(const ::testing::TestParamInfo<UdpSendError::ParamType>& row) {
    return std::string(std::get<0>(row.param).name) + "_" + StateName(std::get<1>(row.param));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, UdpSendError,
    ::testing::Combine(
        ::testing::Values(
            SendErrorCase{"EmptyPort", "x", "127.0.0.1:", LinkError::InvalidPortText, ""},
            SendErrorCase{"NoColon", "x", "127.0.0.1", LinkError::InvalidPortText, ""},
            SendErrorCase{"LettersInPort", "x", "127.0.0.1:abc", LinkError::InvalidPortText, "abc"},
            SendErrorCase{"ColonTypedIntoIp", "x", "127.0.0.1:99:4210", LinkError::InvalidPortText,
                          "99:4210"},
            SendErrorCase{"EmptyText", "", "127.0.0.1:%1", LinkError::EmptyMessage, ""},
            SendErrorCase{"BadPortReportedBeforeEmptyText", "", "127.0.0.1:abc",
                          LinkError::InvalidPortText, "abc"}),
        ::testing::Values(LinkState::Listening, LinkState::BindFailed,
                          LinkState::ClosedAfterError)),
    SendErrorRowName);

// ---- Without a socket nothing is checked, and nothing passes for sent ----

struct NoSocketCase {
    const char* name;
    std::string text;
    const char* address;
};

void PrintTo(const NoSocketCase& row, std::ostream* out) {
    *out << row.name;
}

class UdpNoSocket : public ::testing::TestWithParam<NoSocketCase> {};

TEST_P(UdpNoSocket, SendsNothingAndSaysThereIsNoSocket) {
    Peer peer;
    ASSERT_TRUE(peer.Bound());
    UdpLink link;
    const QString address = QString::fromLatin1(GetParam().address).arg(peer.Port());
    EXPECT_EQ(link.SendDatagram(GetParam().text, address), (LinkResult{LinkError::NoSocket, ""}));
    EXPECT_FALSE(link.SocketCreated());

    QUdpSocket marker;
    marker.writeDatagram("marker", 6, QHostAddress::LocalHost, peer.Port());
    peer.ExpectNothingBefore("marker");
}

INSTANTIATE_TEST_SUITE_P(Sends, UdpNoSocket,
                         ::testing::Values(NoSocketCase{"ValidSend", "x", "127.0.0.1:%1"},
                                           NoSocketCase{"EmptyText", "", "127.0.0.1:%1"},
                                           NoSocketCase{"BadPort", "x", "127.0.0.1:abc"},
                                           NoSocketCase{"EmptyPort", "x", "127.0.0.1:"}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace udp_link_test
} // namespace torvane
