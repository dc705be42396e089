// Which socket failures the UDP link survives.
#include "links/udp_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>

namespace torvane {
namespace udp_errors_test {

// Feeds pairs of a Qt socket error and a system errno to ClassifySocketFailure and compares each
// answer with the expected SocketFailure. Every row of the table at the end becomes its own test
// through a fixture that holds no state, so rows do not depend on each other and no socket is
// opened.
struct FailureCase {
    // Also the suffix of the generated test name, so it must be unique in the table and use only
    // characters GoogleTest accepts there.
    const char* name;
    QAbstractSocket::SocketError error;
    // An errno value, or 0 where the row supplies none.
    int systemError;
    SocketFailure expected;
};

// Rows print as their names, so test listings stay readable.
void PrintTo(const FailureCase& row, std::ostream* out) {
    *out << row.name;
}

class SocketFailureClass : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SocketFailureClass, MatchesTheToleratedList) {
    const FailureCase& c = GetParam();
    EXPECT_EQ(ClassifySocketFailure(c.error, c.systemError), c.expected);
}

// Too coarse to decide anything alone, so errno settles it: EAGAIN is tolerated, EPERM is refused,
// EBADF is fatal, and so is 0.
constexpr auto kNet = QAbstractSocket::NetworkError;
constexpr auto kOk = SocketFailure::Tolerated;
constexpr auto kRefused = SocketFailure::Refused;
constexpr auto kClose = SocketFailure::Fatal;

// Errno counts only beside NetworkError or UnknownSocketError. QtRefused pins this: EINVAL is
// tolerated with kNet, yet with ConnectionRefusedError the same EINVAL must still give Fatal.
INSTANTIATE_TEST_SUITE_P(
    Table, SocketFailureClass,
    ::testing::Values(
        FailureCase{"QtTemporary", QAbstractSocket::TemporaryError, 0, kOk},
        FailureCase{"QtTooLarge", QAbstractSocket::DatagramTooLargeError, 0, kOk},
        FailureCase{"QtUnsupported", QAbstractSocket::UnsupportedSocketOperationError, 0, kOk},
        FailureCase{"WouldBlock", kNet, EAGAIN, kOk}, FailureCase{"NoBuffers", kNet, ENOBUFS, kOk},
        FailureCase{"MessageSize", kNet, EMSGSIZE, kOk},
        FailureCase{"NotSupported", kNet, EOPNOTSUPP, kOk},
        FailureCase{"FamilyNotSupported", kNet, EAFNOSUPPORT, kOk},
        FailureCase{"BadAddress", kNet, EFAULT, kOk},
        FailureCase{"InvalidArgument", kNet, EINVAL, kOk},
        FailureCase{"DestinationRequired", kNet, EDESTADDRREQ, kOk},
        FailureCase{"AddressNotAvailable", kNet, EADDRNOTAVAIL, kOk},
        FailureCase{"NetworkUnreachable", kNet, ENETUNREACH, kOk},
        FailureCase{"HostUnreachable", kNet, EHOSTUNREACH, kOk},
        FailureCase{"UnknownWithWouldBlock", QAbstractSocket::UnknownSocketError, EAGAIN, kOk},
        // A firewall rule that drops the datagram: reported, but the socket must stay open, or
        // the console stops hearing the robot too.
        FailureCase{"FirewallAccessDenied", kNet, EACCES, kRefused},
        FailureCase{"FirewallNotPermitted", kNet, EPERM, kRefused},
        FailureCase{"UnknownWithNotPermitted", QAbstractSocket::UnknownSocketError, EPERM,
                    kRefused},
        FailureCase{"QtAccess", QAbstractSocket::SocketAccessError, 0, kRefused},
        FailureCase{"NetworkDown", kNet, ENETDOWN, kClose},
        FailureCase{"Refused", kNet, ECONNREFUSED, kClose},
        FailureCase{"BadDescriptor", kNet, EBADF, kClose},
        FailureCase{"NotASocket", kNet, ENOTSOCK, kClose},
        FailureCase{"NetworkErrorWithoutErrno", kNet, 0, kClose},
        FailureCase{"QtRefused", QAbstractSocket::ConnectionRefusedError, EINVAL, kClose},
        FailureCase{"QtResource", QAbstractSocket::SocketResourceError, 0, kClose}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace udp_errors_test
} // namespace torvane
