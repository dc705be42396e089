// Waiting for a lost serial device and reopening it: a pseudo-terminal behind a stable name
// stands in for an adapter under /dev/serial/by-id that is pulled and plugged back.
#include "traffic_tap.h"

#include "session/serial_reconnect.h"
#include "test_support/event_wait.h"
#include "test_support/replug_line.h"
#include "test_support/row_name.h"
#include "test_support/thread_cpu_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvane::testing {
namespace session_reconnect_test {

// Short, so a test sees many looks; a passing test never waits long for one.
constexpr std::chrono::milliseconds kRetryInterval = 10ms;
// Long enough for several looks, for watching that nothing happens.
constexpr std::chrono::milliseconds kSeveralLooks = 10 * kRetryInterval;

class SessionReconnectTest : public ::testing::Test {
protected:
    SessionReconnectTest() {
        session.DropFramesUnderWay();
        session.SetSerialRetryInterval(kRetryInterval);
        const auto note = [this](const char* what) {
            return [this, what](const QString& device) {
                states.push_back(what + (" " + device.toStdString()));
            };
        };
        QObject::connect(&session, &ConsoleSession::SerialLost, &context, note("lost"));
        QObject::connect(&session, &ConsoleSession::SerialWaiting, &context, note("waiting"));
        QObject::connect(&session, &ConsoleSession::SerialReopened, &context, note("reopened"));
    }

    std::string Noted(const char* what) const { return what + (" " + line.Name().toStdString()); }

    // Opens the line and pulls it; returns once the session has reported the loss.
    void OpenAndPull() {
        ASSERT_TRUE(session.OpenSerial(line.Name()).Ok());
        line.Pull();
        ASSERT_TRUE(WaitUntil([&] { return !states.empty(); }));
    }

    ReplugLine line;
    ConsoleSession session;
    TrafficTap tap{session};
    std::vector<std::string> states;
    QObject context;
};

TEST_F(SessionReconnectTest, TheDeviceBehindTheSameNameIsReopenedWhenItComesBack) {
    session.SetSerialReconnect(true);
    ASSERT_TRUE(session.OpenSerial(line.Name()).Ok());
    line.Line().Write("V0000"); // a frame the loss cuts short
    ASSERT_TRUE(WaitUntil([&] { return session.Counters(Link::Serial).bytes == 5; }));
    line.Pull();
    ASSERT_TRUE(WaitUntil([&] { return session.SerialWaitingForDevice(); }));
    EXPECT_EQ(states, (std::vector{Noted("lost"), Noted("waiting")}));

    line.Plug();
    ASSERT_TRUE(WaitUntil([&] { return session.SerialOpen(); }));
    EXPECT_EQ(states, (std::vector{Noted("lost"), Noted("waiting"), Noted("reopened")}));
    EXPECT_FALSE(session.SerialWaitingForDevice());
    EXPECT_EQ(session.SerialDevice(), line.Name());

    line.Line().Write("0001\r\nM000005DC\r\n");
    ASSERT_TRUE(WaitUntil([&] { return session.Counters(Link::Serial).bytes == 5 + 17; }));
    QByteArray received;
    for (std::size_t i = 1; i < tap.chunks.size(); ++i)
        received += tap.chunks[i].bytes;
    EXPECT_EQ(received, QByteArray("0001\r\nM000005DC\r\n"));
    EXPECT_EQ(tap.Frames(Link::Serial), "M:1500:0")
        << "the bytes after the reopen continued the frame cut short";
    EXPECT_TRUE(session.SendSerial("R0000"));
    EXPECT_EQ(line.Line().Read(5), "R0000");
}

// What ends waiting, or keeps it from beginning: the device comes back and is left alone.
struct NoReopenRow {
    const char* name;
    bool reconnect;
    void (*whileWaiting)(ConsoleSession& session, PseudoTerminal& other);
    bool otherOpen; // the session holds the other device afterwards
};
using testing::PrintTo;

class NoReopenTest : public SessionReconnectTest,
                     public ::testing::WithParamInterface<NoReopenRow> {};

TEST_P(NoReopenTest, TheDeviceComesBackAndIsLeftAlone) {
    const NoReopenRow& row = GetParam();
    PseudoTerminal other;
    session.SetSerialReconnect(row.reconnect);
    OpenAndPull();
    ASSERT_EQ(session.SerialWaitingForDevice(), row.reconnect);
    row.whileWaiting(session, other);
    EXPECT_FALSE(session.SerialWaitingForDevice());

    line.Plug();
    ProcessEventsFor(kSeveralLooks);
    EXPECT_EQ(states.back(), row.reconnect ? Noted("waiting") : Noted("lost"));
    EXPECT_FALSE(session.SerialWaitingForDevice());
    EXPECT_EQ(session.SerialOpen(), row.otherOpen);
    if (row.otherOpen) {
        EXPECT_EQ(session.SerialDevice(), other.Path());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reconnect, NoReopenTest,
    ::testing::Values(
        NoReopenRow{"Off", false, [](ConsoleSession&, PseudoTerminal&) {}, false},
        NoReopenRow{"ClosedWhileWaiting", true,
                    [](ConsoleSession& session, PseudoTerminal&) { session.CloseSerial(); }, false},
        NoReopenRow{
            "TurnedOffWhileWaiting", true,
            [](ConsoleSession& session, PseudoTerminal&) { session.SetSerialReconnect(false); },
            false},
        NoReopenRow{"AnotherDeviceOpenedWhileWaiting", true,
                    [](ConsoleSession& session, PseudoTerminal& other) {
                        ASSERT_TRUE(session.OpenSerial(other.Path()).Ok());
                    },
                    true},
        NoReopenRow{"AnotherDeviceTriedWhileWaiting", true,
                    [](ConsoleSession& session, PseudoTerminal&) {
                        session.OpenSerial(QStringLiteral("/dev/torvane-no-such-device"));
                    },
                    false}),
    RowName());

// The operator's "Open" on the same name while it names nothing yet fails, and the session
// goes on waiting for the device.
TEST_F(SessionReconnectTest, AFailedOpenOfTheSameNameKeepsWaiting) {
    session.SetSerialReconnect(true);
    OpenAndPull();
    EXPECT_EQ(session.OpenSerial(line.Name()).error, LinkError::CannotOpenDevice);
    EXPECT_TRUE(session.SerialWaitingForDevice());
    line.Plug();
    EXPECT_TRUE(WaitUntil([&] { return session.SerialOpen(); }));
}

// The device is back but held by someone else: each look fails until it is free.
TEST_F(SessionReconnectTest, AFailedReopenWaitsForTheNextLook) {
    session.SetSerialReconnect(true);
    OpenAndPull();
    line.Plug();
    SerialPortLink holder;
    holder.SetDevice(line.Line().Path());
    ASSERT_TRUE(holder.OpenPort().Ok());
    ProcessEventsFor(kSeveralLooks);
    EXPECT_FALSE(session.SerialOpen());
    EXPECT_TRUE(session.SerialWaitingForDevice());

    holder.ClosePort();
    ASSERT_TRUE(WaitUntil([&] { return session.SerialOpen(); }));
    EXPECT_EQ(states.back(), Noted("reopened"));
}

// Event processing watched while waiting for a device that stays away.
constexpr std::chrono::milliseconds kWatchPeriod = 300ms;
// CPU the GUI thread may use in that period, thirty looks at the test's interval. Measured:
// about 1 ms.
constexpr std::chrono::milliseconds kIdleCpuCeiling = 30ms;

TEST_F(SessionReconnectTest, WaitingCostsOnlyTheLooks) {
    session.SetSerialReconnect(true);
    OpenAndPull();
    ASSERT_TRUE(session.SerialWaitingForDevice());
    const auto cpuBefore = ThreadCpuTime();
    ProcessEventsFor(kWatchPeriod);
    const auto cpuUsed = ThreadCpuTime() - cpuBefore;
    EXPECT_LT(cpuUsed, kIdleCpuCeiling) << "GUI thread used " << cpuUsed.count() << " us";
    EXPECT_TRUE(session.SerialWaitingForDevice());
    EXPECT_EQ(states.size(), 2U) << "waiting was announced more than once";
}

// Another adapter that takes the name is not opened; the one with the serial number taken
// while the port was open is. The number is taken once, and only with reconnecting on.
struct SerialNumberRow {
    const char* name;
    bool onBeforeOpen; // else turned on while the port is open
};

class SerialNumberTest : public ::testing::TestWithParam<SerialNumberRow> {};

TEST_P(SerialNumberTest, TheSerialNumberOfTheDeviceOpenedDecides) {
    ReplugLine line;
    SerialPortLink link;
    QString reported = QStringLiteral("FT5X9");
    int lookups = 0;
    SerialReconnect reconnect(link, [&](const QString& device) {
        ++lookups;
        EXPECT_EQ(device, line.Name());
        return reported;
    });
    reconnect.SetInterval(kRetryInterval);
    QStringList reopened;
    QObject::connect(&reconnect, &SerialReconnect::Reopened, &reconnect,
                     [&](const QString& device) { reopened.append(device); });
    bool lost = false;
    QObject::connect(&link, &SerialPortLink::Lost, &reconnect, [&] { lost = true; });

    reconnect.SetEnabled(GetParam().onBeforeOpen);
    link.SetDevice(line.Name());
    ASSERT_TRUE(link.OpenPort().Ok());
    reconnect.Opened(line.Name());
    EXPECT_EQ(lookups, GetParam().onBeforeOpen ? 1 : 0);
    reconnect.SetEnabled(true);
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(reconnect.Identity(), (SerialDeviceIdentity{line.Name(), reported}));

    line.Pull();
    ASSERT_TRUE(WaitUntil([&] { return lost; }));
    ASSERT_TRUE(reconnect.Lost());
    reported = QStringLiteral("A10K2");
    line.Plug();
    ProcessEventsFor(kSeveralLooks);
    EXPECT_FALSE(link.Active()) << "another adapter under the name was opened";
    EXPECT_TRUE(reconnect.Waiting());

    reported = QStringLiteral("FT5X9");
    ASSERT_TRUE(WaitUntil([&] { return link.Active(); }));
    EXPECT_EQ(reopened, QStringList{line.Name()});
    EXPECT_FALSE(reconnect.Waiting());
}

INSTANTIATE_TEST_SUITE_P(Reconnect, SerialNumberTest,
                         ::testing::Values(SerialNumberRow{"OnBeforeOpen", true},
                                           SerialNumberRow{"TurnedOnWhileOpen", false}),
                         RowName());

} // namespace session_reconnect_test
} // namespace torvane::testing
