// The UDP link's socket options through Winsock, on a real datagram socket bound to 127.0.0.1.
#include "platform/socket_options.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <winsock2.h>

namespace torvane::testing {
namespace socket_options_test {

using testing::PrintTo;
using testing::RowName;

// Each test gets a fresh datagram socket, so an option set by one test cannot leak into the next.
// Winsock must be started before the socket is made and released after it is closed.
class LoopbackSocket : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA data{};
        ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
        socket_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        ASSERT_NE(socket_, INVALID_SOCKET);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, so the test cannot collide with a port already
        // in use.
        address.sin_port = 0;
        ASSERT_EQ(::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    void TearDown() override {
        // gtest runs TearDown even when an assertion in SetUp has failed, so the socket may not
        // exist yet.
        if (socket_ != INVALID_SOCKET)
            ::closesocket(socket_);
        ::WSACleanup();
    }

    // Reads the option back from the system itself, so the tests check the socket's state and not
    // just the return value of the call under test.
    int Option(int option) const {
        int value = 0;
        int length = sizeof value;
        EXPECT_EQ(
            ::getsockopt(socket_, SOL_SOCKET, option, reinterpret_cast<char*>(&value), &length), 0);
        return value;
    }

    std::intptr_t Descriptor() const { return static_cast<std::intptr_t>(socket_); }

    SOCKET socket_ = INVALID_SOCKET;
};

TEST_F(LoopbackSocket, BroadcastIsEnabled) {
    // The option has to start at 0, or the check after the call would prove nothing.
    ASSERT_EQ(Option(SO_BROADCAST), 0);
    EXPECT_TRUE(platform::EnableBroadcast(Descriptor()));
    EXPECT_NE(Option(SO_BROADCAST), 0);
}

struct ReceiveBufferRow {
    std::string name;
    int bytes;
};

// LoopbackSocket already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class LoopbackReceiveBuffer : public LoopbackSocket,
                              public ::testing::WithParamInterface<ReceiveBufferRow> {};

// Windows keeps what was asked; Wine passes it to Linux, which may round it up.
TEST_P(LoopbackReceiveBuffer, IsAtLeastWhatWasAskedFor) {
    EXPECT_TRUE(platform::ForceReceiveBuffer(Descriptor(), GetParam().bytes));
    EXPECT_GE(Option(SO_RCVBUF), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Rows, LoopbackReceiveBuffer,
                         ::testing::Values(ReceiveBufferRow{"FourKilobytes", 4 * 1024},
                                           ReceiveBufferRow{"SixtyFourKilobytes", 64 * 1024}),
                         RowName());

// Without the fixture the test starts Winsock itself; otherwise the calls would fail for want of
// Winsock, whatever the handle.
TEST(SocketOptions, AreRefusedOnWhatIsNoSocket) {
    WSADATA data{};
    ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
    const auto notASocket = static_cast<std::intptr_t>(INVALID_SOCKET);
    EXPECT_FALSE(platform::EnableBroadcast(notASocket));
    EXPECT_FALSE(platform::ForceReceiveBuffer(notASocket, 64 * 1024));
    ::WSACleanup();
}

} // namespace socket_options_test
} // namespace torvane::testing
