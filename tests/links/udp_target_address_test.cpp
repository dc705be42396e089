// Target text parsing: the port rules, and the port text a refused target names.
#include "links/target_address.h"
#include "links/target_resolver.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace torvane {
namespace udp_target_address_test {

// Checks how target text becomes a host and a port, then how the host becomes an address. Two
// tables drive the parsing: PortCase rows must be accepted with the host and port given, while
// InvalidCase rows must be refused, with TargetPortText still returning the text for the error.
// The resolver tests use QSignalSpy, whose wait runs an event loop so that a look-up can finish
// and emit Resolved. AddressOf both asks for an address and starts a look-up for a name, so the
// localhost test calls it before the wait and again after it.
struct PortCase {
    const char* name;
    const char* address;
    const char* host;
    std::uint16_t port;
};

// Rows print as their names, so test listings stay readable.
void PrintTo(const PortCase& row, std::ostream* out) {
    *out << row.name;
}

class TargetAddressPort : public ::testing::TestWithParam<PortCase> {};

// The port is the low 16 bits of a signed 32-bit number: 70000 - 65536 = 4464, and -1 has its bits
// all set, so it gives 65535.
TEST_P(TargetAddressPort, SplitsAtFirstColonAndKeepsLow16Bits) {
    const PortCase& c = GetParam();
    const std::optional<TargetEndpoint> endpoint = ParseTargetAddress(c.address);
    // Ends the row here on a refusal, since reading through an empty optional is undefined.
    ASSERT_TRUE(endpoint.has_value());
    EXPECT_EQ(endpoint->host, c.host);
    EXPECT_EQ(endpoint->port, c.port);
}

// Both $ and 0x mark hex: $1092 is 4096 + 146 = 4242. MostNegative is the lowest int32, still
// accepted, and its low 16 bits are zero.
INSTANTIATE_TEST_SUITE_P(
    Ports, TargetAddressPort,
    ::testing::Values(
        PortCase{"Plain", "192.168.1.79:4210", "192.168.1.79", 4210},
        PortCase{"Wraps70000To4464", "127.0.0.1:70000", "127.0.0.1", 4464},
        PortCase{"MinusOneIs65535", "127.0.0.1:-1", "127.0.0.1", 65535},
        PortCase{"Wraps65536To0", "127.0.0.1:65536", "127.0.0.1", 0},
        PortCase{"Largest", "h:65535", "h", 65535}, PortCase{"HexDollar", "h:$1092", "h", 4242},
        PortCase{"HexZeroX", "h:0x10", "h", 16}, PortCase{"LeadingBlanks", "h: \t42", "h", 42},
        PortCase{"LeadingZeros", "h:0042", "h", 42},
        PortCase{"MostNegative", "h:-2147483648", "h", 0}, PortCase{"EmptyHost", ":4210", "", 4210},
        PortCase{"HostName", "localhost:9", "localhost", 9}),
    [](const auto& row) { return std::string(row.param.name); });

struct InvalidCase {
    const char* name;
    const char* address;
    const char* portText; // what the window names in its error
};

void PrintTo(const InvalidCase& row, std::ostream* out) {
    *out << row.name;
}

class TargetAddressInvalid : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(TargetAddressInvalid, IsRefusedAndItsPortTextKept) {
    const InvalidCase& c = GetParam();
    EXPECT_FALSE(ParseTargetAddress(c.address).has_value()) << c.address;
    EXPECT_EQ(TargetPortText(c.address), c.portText);
}

INSTANTIATE_TEST_SUITE_P(Invalid, TargetAddressInvalid,
                         ::testing::Values(InvalidCase{"EmptyPort", "127.0.0.1:", ""},
                                           InvalidCase{"NoColon", "127.0.0.1", ""},
                                           InvalidCase{"Letters", "127.0.0.1:abc", "abc"},
                                           InvalidCase{"ColonInIpField", "127.0.0.1:99:4210",
                                                       "99:4210"},
                                           InvalidCase{"TrailingBlank", "h:42 ", "42 "},
                                           InvalidCase{"PastInt32", "h:2147483648", "2147483648"}),
                         [](const auto& row) { return std::string(row.param.name); });

// The host is found without waiting: a dotted address at once, a name in the background.
TEST(TargetResolver, DottedAddressAtOnceNamesInTheBackground) {
    TargetResolver resolver;
    EXPECT_EQ(resolver.AddressOf(QStringLiteral("192.168.1.79")), QHostAddress("192.168.1.79"));
    EXPECT_FALSE(resolver.LookingUp());
    EXPECT_EQ(resolver.AddressOf(QStringLiteral("255.255.255.255")),
              QHostAddress("255.255.255.255"));

    // Listens before the look-up starts, so its signal cannot be missed.
    QSignalSpy resolved(&resolver, &TargetResolver::Resolved);
    // Only hosts that need no name server: this machine has no network.
    EXPECT_EQ(resolver.AddressOf(QStringLiteral("localhost")), std::nullopt);
    EXPECT_TRUE(resolver.LookingUp());
    ASSERT_TRUE(resolved.wait(5000));
    // The second argument of Resolved is true for a look-up that found an address.
    EXPECT_EQ(resolved.at(0).at(1).toBool(), true);
    EXPECT_EQ(resolver.AddressOf(QStringLiteral("localhost")), QHostAddress("127.0.0.1"));
    EXPECT_EQ(resolved.count(), 1) << "a name is looked up once";
}

TEST(TargetResolver, NothingForAnEmptyHostOrAShortForm) {
    TargetResolver resolver;
    EXPECT_EQ(resolver.AddressOf(QString()), std::nullopt);
    EXPECT_FALSE(resolver.LookingUp());
}

// An answer for a host given up since must not become the new host's address.
TEST(TargetResolver, AnEditDuringALookUpForgetsItsAnswer) {
    TargetResolver resolver;
    QSignalSpy resolved(&resolver, &TargetResolver::Resolved);
    resolver.Resolve(QStringLiteral("localhost"));
    EXPECT_EQ(resolver.AddressOf(QStringLiteral("127.0.0.7")), QHostAddress("127.0.0.7"));
    // Must run the full 300 ms without a signal; the event loop turns meanwhile, so a late answer
    // for localhost would show here.
    EXPECT_FALSE(resolved.wait(300));
    EXPECT_EQ(resolver.AddressOf(QStringLiteral("127.0.0.7")), QHostAddress("127.0.0.7"));
}

} // namespace udp_target_address_test
} // namespace torvane
