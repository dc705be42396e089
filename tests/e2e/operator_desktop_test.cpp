// The console as an operator meets it: the real program on an X server (Xvfb) with a window
// manager (openbox), driven by real key and mouse input (xdotool), where a list popup takes the
// keyboard, a dialog takes Escape and the window manager closes the window. What reaches the
// robot is read on a loopback UDP socket standing in for it.
#include "e2e_support.h"
#include "test_support/event_wait.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QProcess>
#include <QStandardPaths>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace torvane::testing {
namespace operator_desktop_test {

constexpr char kStop[] = "S00FF0000S01FF0000";
constexpr char kGo[] = "S006405DCS016405DC"; // the design fields
// From a let-go to the stop set-points leaving, at the most.
constexpr std::chrono::milliseconds kStopWithin = 300ms;

// Places in the window, from its top-left corner inside the frame (the design layout).
struct Spot {
    int x;
    int y;
};
constexpr Spot kDriveButton{624, 206};
constexpr Spot kGoButton{594, 178};
constexpr Spot kStopButton{654, 178};
constexpr Spot kSpanList{39, 276};
constexpr Spot kConfigTab{90, 141};
constexpr Spot kAboutButton{674, 210};
constexpr Spot kChannelsTab{208, 141};
// The first row's name cell of the "Channels" page's table.
constexpr Spot kFirstChannelName{70, 182};

// The sanitizer build's options, but for strict string checks: on X, libxkbcommon hands
// strndup() a keymap string that is not terminated, which strndup() allows.
QString ConsoleSanitizerOptions() {
    QStringList options =
        QString::fromLocal8Bit(qgetenv("ASAN_OPTIONS")).split(u':', Qt::SkipEmptyParts);
    options.removeIf(
        [](const QString& option) { return option.startsWith(u"strict_string_checks"); });
    return options.join(u':');
}

bool ToolsPresent() {
    for (const char* tool : {"Xvfb", "openbox", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    return true;
}

// An X server of its own with a window manager, and the console on it.
class OperatorDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ToolsPresent())
            << "Xvfb, openbox and xdotool are needed (scripts/packages.txt)";
        ASSERT_TRUE(robot_.bind(QHostAddress::LocalHost, 0));
        StartDisplay();
        // The robot here on loopback, the console's listen port picked by the system.
        StartConsole(robot_.localPort(), 0);
    }

    void StartConsole(quint16 robotPort, quint16 listenPort) {
        QFile config(QDir::current().filePath(QStringLiteral("config.ini")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("[Main]\r\nEditUDPIP_Text=127.0.0.1\r\nEditUDPSendPort_Text=%1"
                                    "\r\nEditUDPPort_Text=%2\r\nFMain_Left=20\r\nFMain_Top=20\r\n")
                         .arg(robotPort)
                         .arg(listenPort)
                         .toLatin1());
        config.close();
        console_.Start(QStringLiteral(TORVANE_CONSOLE_PROGRAM), {}, QDir::currentPath(),
                       {QStringLiteral("DISPLAY=") + display_,
                        QStringLiteral("QT_QPA_PLATFORM=xcb"),
                        QStringLiteral("ASAN_OPTIONS=") + ConsoleSanitizerOptions()});
        window_ = Xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                           QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                           QStringLiteral("^Torvane$")})
                      .trimmed()
                      .split(u'\n')
                      .value(0);
        ASSERT_FALSE(window_.isEmpty()) << console_.Output().toStdString();
        Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window_});
        ProcessEventsFor(300ms); // the first layout and paint
    }

    void TearDown() override {
        if (console_.Running())
            console_.Stop();
        windowManager_.Stop();
        server_.Stop();
    }

    void StartDisplay() {
        // -displayfd: the server picks a free display number and says which.
        server_.Start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1024x768x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        const QRegularExpressionMatch number = server_.WaitForOutput(QRegularExpression(
            QStringLiteral(R"(^(\d+)\s*$)"), QRegularExpression::MultilineOption));
        ASSERT_TRUE(number.hasMatch()) << server_.Output().toStdString();
        display_ = QLatin1Char(':') + number.captured(1);
        windowManager_.Start(QStringLiteral("openbox"), {}, {},
                             {QStringLiteral("DISPLAY=") + display_});
        ProcessEventsFor(300ms);
    }

    // Runs xdotool on the test's display and gives what it printed.
    QString Xdotool(const QStringList& arguments) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_);
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        EXPECT_TRUE(tool.waitForFinished(10'000)) << arguments.join(u' ').toStdString();
        return QString::fromLocal8Bit(tool.readAllStandardOutput());
    }

    void Click(Spot spot) {
        Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window_,
                 QString::number(spot.x), QString::number(spot.y), QStringLiteral("click"),
                 QStringLiteral("1")});
        ProcessEventsFor(200ms);
    }
    void Keys(const QString& action, const QString& key) { Xdotool({action, key}); }

    // The next message the robot gets within `limit`, or "" when none comes.
    std::string Next(std::chrono::milliseconds limit = 3s) {
        if (!WaitUntil([this] { return robot_.hasPendingDatagrams(); }, limit))
            return {};
        return robot_.receiveDatagram().data().toStdString();
    }
    void Drain() {
        while (robot_.hasPendingDatagrams())
            robot_.receiveDatagram();
    }
    // After the first stop, which comes within kStopWithin, nothing but stops for `quiet`; the
    // number of stops seen.
    int StopsOnly(std::chrono::milliseconds quiet = 1500ms) {
        const std::string first = Next(kStopWithin);
        EXPECT_EQ(first, kStop) << "no stop within " << kStopWithin.count() << " ms";
        int stops = first == kStop ? 1 : 0;
        for (std::string next = Next(quiet); !next.empty(); next = Next(quiet)) {
            EXPECT_EQ(next, kStop) << "moving again after the stop";
            ++stops;
        }
        return stops;
    }

    ChildProcess server_;
    ChildProcess windowManager_;
    ChildProcess console_;
    QString display_;
    QString window_;
    QUdpSocket robot_;
};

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
        ASSERT_TRUE(ToolsPresent());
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
        ASSERT_TRUE(ToolsPresent());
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
