// UdpLink over loopback: listening, receiving, sending and the failures it must survive.
// Every socket here is bound to 127.0.0.1 (or all interfaces) on a port the system picks (one
// test tries 4464 for the port wrap), and every datagram goes to 127.0.0.1.
#include "links/udp_link.h"

#include "channels/conversions.h"
#include "event_wait.h"

#include <QHostAddress>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace torvane {
namespace {

using namespace std::chrono_literals;

constexpr int kSendAttempts = 100;
using testing::WaitUntil;

QString LoopbackAddress(quint16 port) { return QStringLiteral("127.0.0.1:%1").arg(port); }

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
            const qint64 sent = socket_.writeDatagram(bytes.data(), static_cast<qint64>(bytes.size()),
                                                      QHostAddress::LocalHost, port);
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
        const qint64 read = socket_.readDatagram(received.bytes.data(), static_cast<qint64>(received.bytes.size()),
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

// Reads every datagram the link announces, as the window's receive handler does.
class ReceiveLog {
public:
    explicit ReceiveLog(UdpLink& link) {
        QObject::connect(&link, &UdpLink::Receive, &context_, [this, &link] {
            payloads.push_back(link.ReadDatagram().payload);
        });
        QObject::connect(&link, &UdpLink::Closed, &context_, [this] { ++closed; });
    }

    bool WaitForCount(std::size_t count) {
        return WaitUntil([&] { return payloads.size() >= count; });
    }

    std::vector<std::string> payloads;
    int closed = 0;

private:
    QObject context_;
};

// The descriptor of this process's IPv4 datagram socket bound to `port`, or -1.
int FindDatagramDescriptor(quint16 port) {
    constexpr int kDescriptorsToScan = 1024;
    for (int fd = 0; fd < kDescriptorsToScan; ++fd) {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            address.sin_family != AF_INET || ntohs(address.sin_port) != port)
            continue;
        int type = 0;
        socklen_t typeLength = sizeof type;
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_DGRAM)
            return fd;
    }
    return -1;
}

// Puts /dev/null where the link's socket was, so its next send fails with ENOTSOCK, an error
// outside the tolerated list.
void BreakSocketOf(const UdpLink& link) {
    const int fd = FindDatagramDescriptor(link.LocalPort());
    ASSERT_GE(fd, 0);
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(devNull, 0);
    ASSERT_EQ(::dup2(devNull, fd), fd);
    ::close(devNull);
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
                         [](const auto& row) { return row.index == 0 ? std::string("Loopback") : std::string("All"); });

TEST(UdpLinkState, NewLinkHasNoSocket) {
    UdpLink link;
    EXPECT_FALSE(link.SocketCreated());
    EXPECT_FALSE(link.Listening());
    EXPECT_EQ(link.LocalPort(), 0);
    EXPECT_EQ(link.ReceiveBufferSize(), 0);
    EXPECT_FALSE(link.HasPendingDatagram());
    EXPECT_TRUE(link.ReadDatagram().payload.empty());
}

struct ConflictCase {
    const char* name;
    const char* holderInterface;
    QAbstractSocket::BindMode holderMode;
    const char* linkInterface;
};

// Rows print as their names, so test listings stay readable.
void PrintTo(const ConflictCase& row, std::ostream* out) { *out << row.name; }

class UdpBindConflict : public ::testing::TestWithParam<ConflictCase> {};

TEST_P(UdpBindConflict, FailsQuietlyAndKeepsTheClosedSocket) {
    const ConflictCase& c = GetParam();
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress(QString::fromLatin1(c.holderInterface)), 0, c.holderMode));

    UdpLink link;
    EXPECT_FALSE(link.ListenOn(holder.localPort(), QString::fromLatin1(c.linkInterface)));
    EXPECT_TRUE(link.SocketCreated());
    EXPECT_FALSE(link.Listening());
    EXPECT_EQ(link.LocalPort(), 0);
    EXPECT_EQ(link.ReceiveBufferSize(), 0);
    EXPECT_FALSE(link.HasPendingDatagram());
    EXPECT_TRUE(link.ReadDatagram().payload.empty());
}

// A holder that allows sharing still blocks us: the link itself never shares its port.
INSTANTIATE_TEST_SUITE_P(
    Holders, UdpBindConflict,
    ::testing::Values(ConflictCase{"SameInterface", "127.0.0.1", QAbstractSocket::DontShareAddress, "127.0.0.1"},
                      ConflictCase{"HolderShares", "127.0.0.1", QAbstractSocket::ShareAddress, "127.0.0.1"},
                      ConflictCase{"LinkOnAllInterfaces", "127.0.0.1", QAbstractSocket::DontShareAddress, "0.0.0.0"},
                      ConflictCase{"HolderOnAllInterfaces", "0.0.0.0", QAbstractSocket::DontShareAddress, "127.0.0.1"}),
    [](const auto& row) { return std::string(row.param.name); });

class UdpBadInterface : public ::testing::TestWithParam<const char*> {};

TEST_P(UdpBadInterface, IsRefusedWithoutRaising) {
    UdpLink link;
    EXPECT_FALSE(link.ListenOn(0, QString::fromLatin1(GetParam())));
    EXPECT_TRUE(link.SocketCreated());
    EXPECT_FALSE(link.Listening());
}

INSTANTIATE_TEST_SUITE_P(Texts, UdpBadInterface, ::testing::Values("", "not an address", "::1", "localhost"));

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

TEST_F(UdpReceiveTest, OneDatagramRaisesOneReceive) {
    UdpLink::Datagram got;
    int receives = 0;
    QObject::connect(&link, &UdpLink::Receive, &link, [&] {
        ++receives;
        got = link.ReadDatagram();
    });
    peer.SendTo(link.LocalPort(), "V000005DC");
    ASSERT_TRUE(WaitUntil([&] { return receives == 1; }));
    QTest::qWait(50); // room for a second, unwanted Receive
    EXPECT_EQ(receives, 1);
    EXPECT_EQ(got.payload, "V000005DC");
    EXPECT_EQ(got.sender, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(got.senderPort, peer.Port());
}

TEST_F(UdpReceiveTest, ReadDatagramWithoutEventLoopTakesTheWaitingOne) {
    peer.SendTo(link.LocalPort(), "M0000000C");
    constexpr int kPolls = 500;
    for (int i = 0; i < kPolls && !link.HasPendingDatagram(); ++i)
        QThread::msleep(1);
    ASSERT_TRUE(link.HasPendingDatagram());
    EXPECT_EQ(link.ReadDatagram().payload, "M0000000C");
    EXPECT_FALSE(link.HasPendingDatagram());
    EXPECT_TRUE(link.ReadDatagram().payload.empty());
}

TEST_F(UdpReceiveTest, BurstArrivesWholeInOrderWithOneReceiveEach) {
    constexpr int kBurst = 2000;
    ReceiveLog log(link);
    std::vector<std::string> sent;
    for (int i = 0; i < kBurst; ++i) {
        sent.push_back("N" + HexUpper(static_cast<std::uint32_t>(i), 8) + "-datagram-" + std::to_string(i));
        peer.SendTo(link.LocalPort(), sent.back());
    }
    ASSERT_TRUE(log.WaitForCount(kBurst)) << "only " << log.payloads.size() << " arrived";
    QTest::qWait(50);
    EXPECT_EQ(log.payloads, sent);
    EXPECT_TRUE(link.Listening());
}

TEST_F(UdpReceiveTest, LargeDatagramIsReadWhole) {
    constexpr std::size_t kLargeBytes = 60000;
    std::string large(kLargeBytes, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>('A' + i % 23);
    ReceiveLog log(link);
    peer.SendTo(link.LocalPort(), large);
    ASSERT_TRUE(log.WaitForCount(1));
    EXPECT_EQ(log.payloads.front().size(), kLargeBytes);
    EXPECT_EQ(log.payloads.front(), large);
}

// Regression: a zero-byte datagram closed the socket for the rest of the run.
TEST_F(UdpReceiveTest, ZeroByteDatagramKeepsTheSocketListening) {
    ReceiveLog log(link);
    peer.SendTo(link.LocalPort(), "");
    ASSERT_TRUE(log.WaitForCount(1));
    EXPECT_EQ(log.payloads.front(), "");
    EXPECT_TRUE(link.Listening());
    peer.SendTo(link.LocalPort(), "V00000001");
    ASSERT_TRUE(log.WaitForCount(2));
    EXPECT_EQ(log.payloads.back(), "V00000001");
    EXPECT_EQ(log.closed, 0);
}

// What a Receive handler does with the first of two datagrams.
enum class FirstHandling { Reads, LeavesUnread, ReadsThenFails };

struct HandlingCase {
    const char* name;
    FirstHandling handling;
};

void PrintTo(const HandlingCase& row, std::ostream* out) { *out << row.name; }

class UdpHandlerTrouble : public UdpReceiveTest, public ::testing::WithParamInterface<HandlingCase> {};

// Regression: QUdpSocket raises no further notification while a datagram waits unread, so one
// handler that did not read (or failed) silenced the socket for the rest of the run.
TEST_P(UdpHandlerTrouble, LaterDatagramsStillArrive) {
    int calls = 0;
    int errors = 0;
    std::vector<std::string> read;
    QObject::connect(&link, &UdpLink::Receive, &link, [&] {
        // The window catches handler errors at this boundary; so does this handler.
        try {
            if (++calls == 1 && GetParam().handling == FirstHandling::LeavesUnread)
                return;
            read.push_back(link.ReadDatagram().payload);
            if (calls == 1 && GetParam().handling == FirstHandling::ReadsThenFails)
                throw std::runtime_error("decoder failed");
        } catch (const std::runtime_error&) {
            ++errors;
        }
    });
    peer.SendTo(link.LocalPort(), "first");
    ASSERT_TRUE(WaitUntil([&] { return calls == 1; }));
    peer.SendTo(link.LocalPort(), "second");
    ASSERT_TRUE(WaitUntil([&] { return calls == 2; })) << "no Receive for the second datagram";
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.back(), "second");
    EXPECT_EQ(errors, GetParam().handling == FirstHandling::ReadsThenFails ? 1 : 0);
    EXPECT_TRUE(link.Listening());
}

INSTANTIATE_TEST_SUITE_P(Handlers, UdpHandlerTrouble,
                         ::testing::Values(HandlingCase{"Reads", FirstHandling::Reads},
                                           HandlingCase{"LeavesUnread", FirstHandling::LeavesUnread},
                                           HandlingCase{"ReadsThenFails", FirstHandling::ReadsThenFails}),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- Sending ----

class UdpSendTest : public UdpReceiveTest {};

struct BytesCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const BytesCase& row, std::ostream* out) { *out << row.name; }

class UdpSendBytes : public UdpSendTest, public ::testing::WithParamInterface<BytesCase> {};

TEST_P(UdpSendBytes, ArriveExactlyFromTheListenPort) {
    const std::string& bytes = GetParam().bytes;
    EXPECT_EQ(link.SendDatagram(bytes, peer.Address()), static_cast<qint64>(bytes.size()));
    const std::optional<Peer::Received> got = peer.Next();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, bytes);
    EXPECT_EQ(got->sender, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(got->senderPort, link.LocalPort());
}

INSTANTIATE_TEST_SUITE_P(Texts, UdpSendBytes,
                         ::testing::Values(BytesCase{"ChannelFrame", "M0000000C"},
                                           BytesCase{"OneByte", "x"},
                                           BytesCase{"EmbeddedNulAndHighBytes", std::string("a\0b\xff\x80 \r\n", 8)},
                                           BytesCase{"Utf8", "Gr\xc3\xbc\xc3\x9f"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(UdpSendTest, HostNameIsLookedUp) {
    EXPECT_EQ(link.SendDatagram("hello", QStringLiteral("localhost:%1").arg(peer.Port())), 5);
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
    EXPECT_EQ(link.SendDatagram("wrapped", QStringLiteral("127.0.0.1:70000")), 7);
    const std::optional<Peer::Received> got = target.Next();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, "wrapped");
}

struct ToleratedCase {
    const char* name;
    std::string text;
    const char* address; // %1 is the peer's port
};

void PrintTo(const ToleratedCase& row, std::ostream* out) { *out << row.name; }

class UdpToleratedSendFailure : public UdpSendTest, public ::testing::WithParamInterface<ToleratedCase> {};

// Each of these sends nothing, but the socket keeps sending and receiving.
TEST_P(UdpToleratedSendFailure, DropsTheDatagramAndKeepsTheSocket) {
    const ToleratedCase& c = GetParam();
    ReceiveLog log(link);
    EXPECT_EQ(link.SendDatagram(c.text, QString::fromLatin1(c.address).arg(peer.Port())), 0);
    EXPECT_TRUE(link.Listening());
    EXPECT_EQ(log.closed, 0);

    EXPECT_EQ(link.SendDatagram("marker", peer.Address()), 6);
    peer.ExpectNothingBefore("marker");
    peer.SendTo(link.LocalPort(), "reply");
    ASSERT_TRUE(log.WaitForCount(1));
    EXPECT_EQ(log.payloads.front(), "reply");
}

// Linux delivers datagrams for 0.0.0.0 to this host, so the unspecified-address rows also guard
// against a failed lookup reaching a local program.
INSTANTIATE_TEST_SUITE_P(
    Failures, UdpToleratedSendFailure,
    ::testing::Values(ToleratedCase{"DestinationPortZero", "x", "127.0.0.1:0"},
                      ToleratedCase{"PortWrappingToZero", "x", "127.0.0.1:65536"},
                      ToleratedCase{"UnspecifiedAddress", "x", "0.0.0.0:%1"},
                      ToleratedCase{"FailedLookupOfEmptyHost", "x", ":%1"},
                      ToleratedCase{"TooLongForOneDatagram", std::string(70000, 'a'), "127.0.0.1:%1"}),
    [](const auto& row) { return std::string(row.param.name); });

// Regression guard for the fatal path: an error outside the tolerated list closes the socket
// once and for all, and the link then behaves as after a failed bind.
TEST_F(UdpSendTest, FatalSendErrorClosesTheSocketAndSaysSo) {
    ReceiveLog log(link);
    BreakSocketOf(link);
    EXPECT_EQ(link.SendDatagram("x", peer.Address()), 0);
    EXPECT_EQ(log.closed, 1);
    EXPECT_FALSE(link.Listening());
    EXPECT_TRUE(link.SocketCreated());

    EXPECT_EQ(link.SendDatagram("x", peer.Address()), 0);
    EXPECT_THROW(link.SendDatagram("", peer.Address()), std::runtime_error);
    EXPECT_THROW(link.SendDatagram("x", QStringLiteral("127.0.0.1:abc")), EConvertError);
    EXPECT_EQ(log.closed, 1);
}

// ---- Send errors, in every state that has a socket ----

enum class LinkState { Listening, BindFailed, ClosedAfterError };

struct SendErrorCase {
    const char* name;
    std::string text;
    const char* address; // %1 is the peer's port
    bool conversionError;
    const char* message;
};

void PrintTo(const SendErrorCase& row, std::ostream* out) { *out << row.name; }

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

void PrintTo(LinkState state, std::ostream* out) { *out << StateName(state); }

class UdpSendError : public ::testing::TestWithParam<std::tuple<SendErrorCase, LinkState>> {};

TEST_P(UdpSendError, RaisesTheExactMessageAndSendsNothing) {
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
    try {
        link.SendDatagram(c.text, address);
        FAIL() << "no error";
    } catch (const EConvertError& error) {
        EXPECT_TRUE(c.conversionError) << error.what();
        EXPECT_STREQ(error.what(), c.message);
    } catch (const std::runtime_error& error) {
        EXPECT_FALSE(c.conversionError) << error.what();
        EXPECT_STREQ(error.what(), c.message);
    }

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
            SendErrorCase{"EmptyPort", "x", "127.0.0.1:", true, "\"\" is an invalid integer"},
            SendErrorCase{"LettersInPort", "x", "127.0.0.1:abc", true, "\"abc\" is an invalid integer"},
            SendErrorCase{"ColonTypedIntoIp", "x", "127.0.0.1:99:4210", true, "\"99:4210\" is an invalid integer"},
            SendErrorCase{"EmptyText", "", "127.0.0.1:%1", false, "Invalid buffersize 0 in Send"},
            SendErrorCase{"BadPortReportedBeforeEmptyText", "", "127.0.0.1:abc", true,
                          "\"abc\" is an invalid integer"}),
        ::testing::Values(LinkState::Listening, LinkState::BindFailed, LinkState::ClosedAfterError)),
    SendErrorRowName);

// ---- Without a socket nothing is checked ----

struct NoSocketCase {
    const char* name;
    std::string text;
    const char* address;
};

void PrintTo(const NoSocketCase& row, std::ostream* out) { *out << row.name; }

class UdpNoSocket : public ::testing::TestWithParam<NoSocketCase> {};

TEST_P(UdpNoSocket, SendReturnsZeroAndRaisesNothing) {
    Peer peer;
    ASSERT_TRUE(peer.Bound());
    UdpLink link;
    const QString address = QString::fromLatin1(GetParam().address).arg(peer.Port());
    EXPECT_EQ(link.SendDatagram(GetParam().text, address), 0);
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

} // namespace
} // namespace torvane
