// The console as an operator meets it on a real desktop (operator_desktop.h), where a list popup
// takes the keyboard, a dialog takes Escape and the window manager closes the window.
#include "operator_desktop.h"
#include "test_support/event_wait.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <utility>

namespace torvane::testing {
namespace operator_desktop_test {

// Places in the window (the design layout).
constexpr Spot kDriveButton{624, 206};
constexpr Spot kGoButton{594, 178};
constexpr Spot kStopButton{654, 178};
constexpr Spot kSpanList{39, 276};
constexpr Spot kConfigTab{90, 141};
constexpr Spot kAboutButton{674, 210};
constexpr Spot kChannelsTab{208, 141};
// The first row's name cell of the "Channels" page's table.
constexpr Spot kFirstChannelName{70, 182};

// Holding Up, the operator opens the plot's time-span list and lets go of Up there: the list has
// the keyboard, yet the robot stops, and stays stopped.
TEST_F(OperatorDesktopTest, ADriveKeyLetGoIntoAListStops) {
    Click(kDriveButton);
    Keys(QStringLiteral("keydown"), QStringLiteral("Up"));
    EXPECT_EQ(Next(), kGo);
    Click(kSpanList);
    Keys(QStringLiteral("keyup"), QStringLiteral("Up"));
    // Up to the list's opening the robot drove; from the first stop on, only stops.
    std::string next = Next(1s);
    while (!next.empty() && next != kStop)
        next = Next(1s);
    EXPECT_EQ(next, kStop);
    for (next = Next(1500ms); !next.empty(); next = Next(1500ms))
        EXPECT_EQ(next, kStop) << "moving after Up was let go in the list";
    Keys(QStringLiteral("key"), QStringLiteral("Escape"));
}

// The operator shrinks the window as far as the window manager lets them: Stop is still there,
// whole, where it was, and stops the robot.
TEST_F(OperatorDesktopTest, StopIsInReachAtTheSmallestWindow) {
    Click(kGoButton);
    EXPECT_EQ(Next(), kGo);
    Xdotool({QStringLiteral("windowsize"), window_, QStringLiteral("100"), QStringLiteral("100")});
    ProcessEventsFor(500ms);
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral(R"(Geometry: (\d+)x(\d+))"))
            .match(Xdotool({QStringLiteral("getwindowgeometry"), window_}));
    ASSERT_TRUE(size.hasMatch());
    EXPECT_LT(size.captured(1).toInt(), 729) << "the window did not shrink";
    EXPECT_GT(size.captured(1).toInt(), kStopButton.x + 24) << "Stop is cut";
    Click(kStopButton);
    EXPECT_GE(StopsOnly(), 1);
}

// Go, then a dialog, then Escape there out of habit: the stop goes out (repeated) and the
// dialog closes as Escape closes it.
TEST_F(OperatorDesktopTest, EscapeInADialogStopsAndClosesIt) {
    Click(kGoButton);
    EXPECT_EQ(Next(), kGo);
    Click(kConfigTab);
    Click(kAboutButton);
    const QString dialog = Xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                                    QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                    QStringLiteral("About")})
                               .trimmed();
    ASSERT_FALSE(dialog.isEmpty());
    Drain();
    Keys(QStringLiteral("key"), QStringLiteral("Escape"));
    EXPECT_GE(StopsOnly(), 5) << "the stop is repeated";
    EXPECT_TRUE(Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--name"), QStringLiteral("About")})
                    .trimmed()
                    .isEmpty())
        << "Escape closes the dialog too";
}

// Go, then the window manager closes the console: the stop goes out before the program ends.
TEST_F(OperatorDesktopTest, ClosingAfterGoStops) {
    Click(kGoButton);
    EXPECT_EQ(Next(), kGo);
    Xdotool({QStringLiteral("key"), QStringLiteral("--window"), window_, QStringLiteral("alt+F4")});
    EXPECT_GE(StopsOnly(), 5);
    EXPECT_TRUE(WaitUntil([this] { return !console_.Running(); }, kStopLimit));
}

// A request to quit ends the console even while a dialog waits for an answer, and stops the
// robot on the way out.
TEST_F(OperatorDesktopTest, SigtermWithADialogOpenQuitsAndStops) {
    Click(kGoButton);
    EXPECT_EQ(Next(), kGo);
    Click(kConfigTab);
    Click(kAboutButton);
    ASSERT_FALSE(Xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                          QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                          QStringLiteral("About")})
                     .trimmed()
                     .isEmpty());
    ::kill(static_cast<pid_t>(console_.Pid()), SIGTERM);
    EXPECT_GE(StopsOnly(), 5);
    EXPECT_TRUE(WaitUntil([this] { return !console_.Running(); }, kStopLimit))
        << "the console ran on with its dialog open";
}

// On the "Channels" page a name typed into the table is saved at once; and with a name being
// edited, Escape out of habit stops the robot (repeated): the page is no place where Escape only
// closes an editor.
class ChannelsPageDesktopTest : public OperatorDesktopTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(DesktopToolsPresent());
        ASSERT_TRUE(robot_.bind(QHostAddress::LocalHost, 0));
        StartDisplay();
        QUdpSocket reservation; // the console's listen port, where the test sends telemetry
        ASSERT_TRUE(reservation.bind(QHostAddress::LocalHost, 0));
        listenPort_ = reservation.localPort();
        reservation.close();
        StartConsole(robot_.localPort(), listenPort_);
    }

    void SendTelemetry(const QByteArray& frames) {
        robot_.writeDatagram(frames, QHostAddress::LocalHost, listenPort_);
    }

    quint16 listenPort_ = 0;
};

TEST_F(ChannelsPageDesktopTest, ANameTypedIsSavedAndEscapeWhileEditingStops) {
    Click(kGoButton); // on the "Data" page
    EXPECT_EQ(Next(), kGo);
    SendTelemetry("T000000FA\r\nI00000078\r\n");
    Click(kChannelsTab);
    SendTelemetry("T000000FB\r\nI00000079\r\n");
    ProcessEventsFor(500ms); // the table shows its rows at the next display tick
    const auto editFirstName = [this] {
        Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window_,
                 QString::number(kFirstChannelName.x), QString::number(kFirstChannelName.y),
                 QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                 QStringLiteral("1")});
        ProcessEventsFor(300ms);
    };
    // A name typed into the table is saved to channels.ini beside config.ini at once.
    editFirstName();
    Xdotool({QStringLiteral("type"), QStringLiteral("Current")});
    Keys(QStringLiteral("key"), QStringLiteral("Return"));
    const QString mapPath = QDir::current().filePath(QStringLiteral("channels.ini"));
    EXPECT_TRUE(WaitUntil([&] {
        QFile map(mapPath);
        return map.open(QIODevice::ReadOnly) && map.readAll().contains("[I]\nname=Current\n");
    }));

    editFirstName();
    Drain();
    Keys(QStringLiteral("key"), QStringLiteral("Escape"));
    EXPECT_GE(StopsOnly(), 5) << "the stop is repeated";
    EXPECT_TRUE(console_.Running());
}

// The last line of defence: a robot that stops by itself when set-points cease. The console is
// killed while it drives (no stop can go out) and the simulated motors still come to rest,
// because the steady set-points of driving were its heartbeat.
class KilledConsoleTest : public OperatorDesktopTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(DesktopToolsPresent());
        StartDisplay();
        QUdpSocket reservation; // the console's listen port, where the robot's telemetry goes
        ASSERT_TRUE(reservation.bind(QHostAddress::LocalHost, 0));
        listenPort_ = reservation.localPort();
        reservation.close();
        simulated_.StartOverUdp(listenPort_,
                                {QStringLiteral("--command-timeout"), QStringLiteral("300")});
        ASSERT_NE(simulated_.UdpPort(), 0) << simulated_.Output().toStdString();
        StartConsole(simulated_.UdpPort(), listenPort_);
    }
    void TearDown() override {
        OperatorDesktopTest::TearDown();
        simulated_.Stop();
    }

    RobotProcess simulated_;
    quint16 listenPort_ = 0;
};

// The motor speeds of the last telemetry line in `datagram`, if it carries both.
std::optional<std::pair<int, int>> MotorSpeeds(const QByteArray& datagram) {
    static const QRegularExpression m(QStringLiteral("M([0-9A-F]{8})"));
    static const QRegularExpression n(QStringLiteral("N([0-9A-F]{8})"));
    const QString text = QString::fromLatin1(datagram);
    const QRegularExpressionMatch ms = m.match(text);
    const QRegularExpressionMatch ns = n.match(text);
    if (!ms.hasMatch() || !ns.hasMatch())
        return std::nullopt;
    return std::pair{static_cast<int>(ms.captured(1).toUInt(nullptr, 16)),
                     static_cast<int>(ns.captured(1).toUInt(nullptr, 16))};
}

TEST_F(KilledConsoleTest, ARobotWithACommandTimeoutComesToRest) {
    Click(kDriveButton);
    Keys(QStringLiteral("keydown"), QStringLiteral("Up"));
    ASSERT_TRUE(WaitUntil([&] { return simulated_.Output().contains(QLatin1String(kGo)); }, 3s))
        << simulated_.Output().toStdString();
    ProcessEventsFor(500ms); // under way
    ::kill(static_cast<pid_t>(console_.Pid()), SIGKILL);
    Keys(QStringLiteral("keyup"), QStringLiteral("Up"));
    ASSERT_TRUE(WaitUntil([this] { return !console_.Running(); }, kStopLimit));

    // The robot's telemetry now reaches the test on the console's port.
    QUdpSocket consolePort;
    ASSERT_TRUE(consolePort.bind(QHostAddress::LocalHost, listenPort_));
    std::optional<std::pair<int, int>> speeds;
    bool moving = false;
    EXPECT_TRUE(WaitUntil(
        [&] {
            while (consolePort.hasPendingDatagrams())
                if (const auto read = MotorSpeeds(consolePort.receiveDatagram().data()))
                    speeds = read;
            moving = moving || (speeds && (speeds->first != 0 || speeds->second != 0));
            return speeds && speeds->first == 0 && speeds->second == 0;
        },
        5s))
        << "motors at " << (speeds ? speeds->first : -1) << ", " << (speeds ? speeds->second : -1);
    EXPECT_TRUE(moving) << "the robot was not driving when the console died";
    EXPECT_TRUE(simulated_.Output().contains(QStringLiteral("the motors ramp down")))
        << simulated_.Output().toStdString();
}

} // namespace operator_desktop_test
} // namespace torvane::testing
