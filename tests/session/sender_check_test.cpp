// Which senders the console decodes, by the "UDP Send IP" text.
#include "session/sender_check.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace torvane::testing {
namespace sender_check_test {

const QList<QHostAddress> kLocalBroadcasts = {QHostAddress(QStringLiteral("192.168.1.255"))};

struct SenderRow {
    const char* name;
    const char* target;
    const char* required; // nullptr: every sender is accepted
};

class RequiredSenderTest : public ::testing::TestWithParam<SenderRow> {};

TEST_P(RequiredSenderTest, OnlyADottedUnicastTargetNamesTheSender) {
    const SenderRow& row = GetParam();
    const std::optional<QHostAddress> required =
        RequiredSender(QString::fromLatin1(row.target), kLocalBroadcasts);
    if (row.required) {
        // Leaves the test when no address came back, so the next line never dereferences an empty
        // optional.
        ASSERT_TRUE(required.has_value());
        EXPECT_EQ(required->toString().toStdString(), row.required);
    } else {
        // The message is evaluated only when the expectation fails, which is just when there is an
        // address to print.
        EXPECT_FALSE(required.has_value()) << required->toString().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, RequiredSenderTest,
                         ::testing::Values(SenderRow{"Robot", "192.168.1.79", "192.168.1.79"},
                                           SenderRow{"Loopback", "127.0.0.1", "127.0.0.1"},
                                           SenderRow{"ShortFormIsAHostName", "127.1", nullptr},
                                           SenderRow{"BlankIsAHostName", " 10.0.0.1", nullptr},
                                           SenderRow{"OutOfRangeIsAHostName", "300.1.1.1", nullptr},
                                           SenderRow{"ColonTyped", "1.2.3.4:99", nullptr},
                                           SenderRow{"HostName", "robot.local", nullptr},
                                           SenderRow{"Any", "0.0.0.0", nullptr},
                                           SenderRow{"Broadcast", "255.255.255.255", nullptr},
                                           SenderRow{"LocalSubnetBroadcast", "192.168.1.255",
                                                     nullptr},
                                           SenderRow{"Multicast", "224.0.0.1", nullptr}),
                         RowName());

} // namespace sender_check_test
} // namespace torvane::testing
