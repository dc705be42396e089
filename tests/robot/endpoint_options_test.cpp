// Reading the command line: the endpoint form, every option, and the refusals.
#include "robot/endpoint.h"
#include "robot/options.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace torvane::robot {
namespace endpoint_options_test {

using torvane::testing::PrintTo;

using namespace std::chrono_literals;

// One text for ParseEndpoint; an expected value of nullopt means that the text must be refused.
struct EndpointCase {
    std::string name;
    QString text;
    std::optional<QString> expected; // as EndpointText writes it back
};

class ParseEndpointTable : public ::testing::TestWithParam<EndpointCase> {};

// An accepted text is compared in its written form, so one check covers the address and the port
// together.
TEST_P(ParseEndpointTable, AcceptsOnlyDottedIpv4AndAPort) {
    const EndpointCase& c = GetParam();
    const std::optional<Endpoint> got = ParseEndpoint(c.text);
    // Has to be an ASSERT: once it holds, a result implies an expected value, and the dereference
    // below is valid.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
        EXPECT_EQ(EndpointText(*got), *c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseEndpointTable,
    ::testing::Values(EndpointCase{"ConsoleDefault", "127.0.0.1:9632", "127.0.0.1:9632"},
                      EndpointCase{"HighestPort", "10.1.2.3:65535", "10.1.2.3:65535"},
                      EndpointCase{"LowestPort", "192.168.1.20:1", "192.168.1.20:1"},
                      EndpointCase{"PortZero", "127.0.0.1:0", std::nullopt},
                      EndpointCase{"PortTooHigh", "127.0.0.1:65536", std::nullopt},
                      EndpointCase{"NoPort", "127.0.0.1", std::nullopt},
                      EndpointCase{"EmptyPort", "127.0.0.1:", std::nullopt},
                      EndpointCase{"NoAddress", ":9632", std::nullopt},
                      EndpointCase{"HostName", "localhost:9632", std::nullopt},
                      EndpointCase{"ShortAddressForm", "127.1:9632", std::nullopt},
                      EndpointCase{"OctetTooLarge", "127.0.0.256:9632", std::nullopt},
                      EndpointCase{"Ipv6", "[::1]:9632", std::nullopt},
                      EndpointCase{"SignedPort", "127.0.0.1:+9632", std::nullopt},
                      EndpointCase{"TrailingSpace", "127.0.0.1:9632 ", std::nullopt}),
    torvane::testing::RowName());

// Puts the program's name in front, as in argv, so that the tests list just the arguments. Without
// it the first option would stand in the name's place.
ParsedOptions Parse(const QStringList& arguments) {
    return ParseRobotOptions(QStringList{QStringLiteral("torvane-robot")} + arguments);
}

TEST(RobotOptions, DefaultsMatchTheConsoleDefaults) {
    const ParsedOptions parsed = Parse({});
    // Stops here when the line is refused, because the options would then mean nothing; the
    // parser's own message is printed as the reason. The other tests of accepted lines also check
    // the outcome first.
    ASSERT_EQ(parsed.outcome, ParsedOptions::Outcome::Run) << parsed.text.toStdString();
    const RobotOptions& o = parsed.options;
    EXPECT_TRUE(o.udp);
    EXPECT_EQ(o.bindAddress, QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(o.udpPort, 4210);
    EXPECT_EQ(EndpointText(o.console), QStringLiteral("127.0.0.1:9632"));
    EXPECT_FALSE(o.pty);
    EXPECT_TRUE(o.ptyLink.isEmpty());
    // 50 ms between ticks is a rate of 20 per second.
    EXPECT_EQ(o.TickInterval(), 50ms);
    EXPECT_FALSE(o.quiet);
    EXPECT_FALSE(o.moreChannels) << "V, M and N alone unless asked";
    EXPECT_FALSE(o.heat);
}

TEST(RobotOptions, MoreChannelsAndHeat) {
    struct Row {
        QStringList arguments;
        bool moreChannels;
        bool heat;
    };
    // The second row is the one that matters most: --heat alone must switch the further channels
    // on too, since the temperature it drives is one of them.
    const Row rows[] = {
        {{"--more-channels"}, true, false},
        {{"--heat"}, true, true},
        {{"--more-channels", "--heat"}, true, true},
    };
    for (const Row& row : rows) {
        const ParsedOptions parsed = Parse(row.arguments);
        ASSERT_EQ(parsed.outcome, ParsedOptions::Outcome::Run) << parsed.text.toStdString();
        EXPECT_EQ(parsed.options.moreChannels, row.moreChannels)
            << row.arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.options.heat, row.heat) << row.arguments.join(' ').toStdString();
    }
}

TEST(RobotOptions, EveryOptionIsRead) {
    // Each option gets a value other than its default, so an option that was parsed but not stored
    // would show up below.
    const ParsedOptions parsed =
        Parse({"--udp-port", "0", "--bind", "0.0.0.0", "--console", "10.0.0.5:7000", "--pty-link",
               "/tmp/x-tty", "--rate", "4", "--seed", "4294967295", "--quiet", "--command-timeout",
               "300"});
    ASSERT_EQ(parsed.outcome, ParsedOptions::Outcome::Run) << parsed.text.toStdString();
    const RobotOptions& o = parsed.options;
    // 0 is accepted here though ParseEndpoint refuses it: binding to port 0 asks the system for a
    // free port, while a console at port 0 could not be reached.
    EXPECT_EQ(o.udpPort, 0);
    EXPECT_EQ(o.bindAddress, QHostAddress(QStringLiteral("0.0.0.0")));
    EXPECT_EQ(EndpointText(o.console), QStringLiteral("10.0.0.5:7000"));
    EXPECT_TRUE(o.pty) << "a link implies a pseudo-terminal";
    EXPECT_EQ(o.ptyLink, QStringLiteral("/tmp/x-tty"));
    // 4 ticks per second: 1000 ms / 4 = 250 ms.
    EXPECT_EQ(o.TickInterval(), 250ms);
    // The largest 32-bit unsigned value, 2^32 - 1. A parser going through a signed int would lose
    // it; one more is refused in the SeedTooLarge row.
    EXPECT_EQ(o.seed, 4294967295U);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.commandTimeout, 300ms);
}

// --no-udp is accepted here because the pseudo-terminal remains as a link; on its own it is
// refused, as the NoLinkLeft row shows.
TEST(RobotOptions, PtyWithoutUdp) {
    const ParsedOptions parsed = Parse({"--no-udp", "--pty"});
    ASSERT_EQ(parsed.outcome, ParsedOptions::Outcome::Run) << parsed.text.toStdString();
    EXPECT_FALSE(parsed.options.udp);
    EXPECT_TRUE(parsed.options.pty);
}

TEST(RobotOptions, FractionalRate) {
    const ParsedOptions parsed = Parse({"--rate", "0.5"});
    ASSERT_EQ(parsed.outcome, ParsedOptions::Outcome::Run);
    // 1 / 0.5 = 2 s between ticks. The rate must be kept as a fraction: cut to a whole number it
    // would become 0, which is refused.
    EXPECT_EQ(parsed.options.TickInterval(), 2s);
}

// The last text looked for, H00000001, is no option but a frame: channel H with the value 1, which
// turns the heater fault on. The help has to show it as well.
TEST(RobotOptions, HelpListsTheOptions) {
    for (const char* help : {"--help", "-h"}) {
        const ParsedOptions parsed = Parse({help});
        ASSERT_EQ(parsed.outcome, ParsedOptions::Outcome::Help) << help;
        for (const char* option : {"--version", "--udp-port", "--bind", "--console", "--no-udp",
                                   "--pty", "--pty-link", "--rate", "--seed", "--quiet",
                                   "--command-timeout", "--more-channels", "--heat", "H00000001"})
            EXPECT_TRUE(parsed.text.contains(QLatin1String(option))) << option;
    }
}

TEST(RobotOptions, VersionWinsOverEveryOtherOption) {
    // The third line puts --version after another option, so it has to take effect wherever it
    // stands.
    for (const QStringList& arguments :
         {QStringList{"--version"}, QStringList{"-v"}, QStringList{"--quiet", "--version"}}) {
        const ParsedOptions parsed = Parse(arguments);
        ASSERT_EQ(parsed.outcome, ParsedOptions::Outcome::Version)
            << arguments.join(' ').toStdString();
        // The newline belongs to the comparison: the version must end there, so a longer one that
        // merely begins with the same digits does not pass.
        EXPECT_TRUE(
            parsed.text.startsWith(QStringLiteral("torvane-robot " TORVANE_PROJECT_VERSION "\n")))
            << parsed.text.toStdString();
        EXPECT_TRUE(parsed.text.contains(QStringLiteral("GPL-3.0-or-later")));
    }
}

// messagePart is just a piece of the expected message, usually the option's name, so the wording
// can change without breaking the table as long as the message still names the culprit.
struct RefusalCase {
    std::string name;
    QStringList arguments;
    QString messagePart;
};

class RefusedCommandLines : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedCommandLines, SayWhatIsWrong) {
    const ParsedOptions parsed = Parse(GetParam().arguments);
    // An EXPECT, so the message is still checked and printed when the outcome is wrong.
    EXPECT_EQ(parsed.outcome, ParsedOptions::Outcome::Error);
    EXPECT_TRUE(parsed.text.contains(GetParam().messagePart)) << parsed.text.toStdString();
}

// Several rows sit just past a limit: port 65536, rate 1001 (ticks less than 1 ms apart) and seed
// 4294967296, which is 2^32. "nan" needs a check of its own, because each ordered comparison with
// it is false and a test such as rate <= 0 would let it through. "-1" and "-5" must be read as the
// values of their options and then refused, with a message naming the option.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedCommandLines,
    ::testing::Values(
        RefusalCase{"UnknownOption", {"--speed", "3"}, "speed"},
        RefusalCase{"MissingValue", {"--rate"}, "rate"},
        RefusalCase{"Positional", {"extra"}, "extra"},
        RefusalCase{"PortNotANumber", {"--udp-port", "abc"}, "--udp-port"},
        RefusalCase{"PortTooHigh", {"--udp-port", "65536"}, "--udp-port"},
        RefusalCase{"PortNegative", {"--udp-port", "-1"}, "--udp-port"},
        RefusalCase{"BindHostName", {"--bind", "localhost"}, "--bind"},
        RefusalCase{"ConsoleWithoutPort", {"--console", "127.0.0.1"}, "--console"},
        RefusalCase{"ConsoleHostName", {"--console", "robot.local:9632"}, "--console"},
        RefusalCase{"RateZero", {"--rate", "0"}, "--rate"},
        RefusalCase{"CommandTimeoutZero", {"--command-timeout", "0"}, "--command-timeout"},
        RefusalCase{"CommandTimeoutNotANumber", {"--command-timeout", "soon"}, "--command-timeout"},
        RefusalCase{"RateNegative", {"--rate", "-5"}, "--rate"},
        RefusalCase{"RateTooHigh", {"--rate", "1001"}, "--rate"},
        RefusalCase{"RateNotANumber", {"--rate", "fast"}, "--rate"},
        RefusalCase{"RateNotFinite", {"--rate", "nan"}, "--rate"},
        RefusalCase{"SeedNegative", {"--seed", "-1"}, "--seed"},
        RefusalCase{"SeedTooLarge", {"--seed", "4294967296"}, "--seed"},
        RefusalCase{"EmptyLink", {"--pty-link", ""}, "--pty-link"},
        RefusalCase{"NoLinkLeft", {"--no-udp"}, "--no-udp"}),
    torvane::testing::RowName());

} // namespace endpoint_options_test
} // namespace torvane::robot
