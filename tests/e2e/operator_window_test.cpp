// The window an operator lives in, on a real desktop: Go, Stop and Drive answer at the smallest
// size the window manager allows, the status bar never resizes the window, and the raw log stays
// where the operator scrolled back to while data keeps coming; a replay pauses, seeks and runs
// faster from its bar.
#include "operator_desktop.h"
#include "test_support/event_wait.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <string>

namespace torvane::testing {
namespace operator_window_test {

// Places in the window (the design layout).
constexpr Spot kGoButton{594, 178};
constexpr Spot kStopButton{654, 178};
constexpr Spot kDriveButton{624, 206};
constexpr Spot kDebugTab{30, 141};
constexpr Spot kRawDebug{20, 164};
constexpr Spot kLogText{300, 320};
constexpr int kWheelUp = 4;
constexpr int kWheelDown = 5;
// The log's text, short of its scroll bar, in the window at the design size.
const QRect kLogArea{8, 185, 680, 280};

class WindowDesktopTest : public OperatorDesktopTest {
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
    // `count` lines of battery and motor frames, numbered from `first` so no two look alike.
    void SendLines(int first, int count) {
        for (int i = first; i < first + count; ++i)
            SendTelemetry(QStringLiteral("V%1M%2\r\n")
                              .arg(i, 8, 16, QLatin1Char('0'))
                              .arg(i * 7, 8, 16, QLatin1Char('0'))
                              .toUpper()
                              .toLatin1());
        ProcessEventsFor(400ms); // the log shows them at its next turn
    }

    // Turns the mouse wheel over the log `clicks` times.
    void Wheel(int button, int clicks) {
        Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window_,
                 QString::number(kLogText.x), QString::number(kLogText.y), QStringLiteral("click"),
                 QStringLiteral("--repeat"), QString::number(clicks), QStringLiteral("--delay"),
                 QStringLiteral("10"), QString::number(button)});
        ProcessEventsFor(300ms);
    }

    quint16 listenPort_ = 0;
};

// Shrunk as far as the window manager lets them, the operator still reaches Go, Stop and Drive
// where they were, and each does what it does at the design size.
TEST_F(WindowDesktopTest, GoStopAndDriveAnswerAtTheSmallestWindow) {
    const QSize designed = WindowSize();
    Xdotool({QStringLiteral("windowsize"), window_, QStringLiteral("100"), QStringLiteral("100")});
    ProcessEventsFor(500ms);
    const QSize smallest = WindowSize();
    ASSERT_LT(smallest.width(), designed.width()) << "the window did not shrink";
    ASSERT_LT(smallest.height(), designed.height());
    Screenshot(QStringLiteral("smallest-window"));
    Click(kGoButton);
    EXPECT_EQ(Next(), kGo);
    Click(kStopButton);
    EXPECT_GE(StopsOnly(), 1);
    Click(kDriveButton);
    Keys(QStringLiteral("keydown"), QStringLiteral("Up"));
    EXPECT_EQ(Next(), kGo) << "Drive did not drive";
    Screenshot(QStringLiteral("smallest-window-driving"));
    Keys(QStringLiteral("keyup"), QStringLiteral("Up"));
    // The stop, after any steady set-point already on its way, then nothing but its repeats.
    std::string next = Next(kStopWithin);
    while (!next.empty() && next != kStop)
        next = Next(kStopWithin);
    EXPECT_EQ(next, kStop);
    for (next = Next(1s); !next.empty(); next = Next(1s))
        EXPECT_EQ(next, kStop) << "moving after Up was let go";
}

// Long messages, a low battery's alarm and the links' figures come and go in the status bar;
// the window keeps the size the operator gave it.
TEST_F(WindowDesktopTest, TheStatusBarNeverResizesTheWindow) {
    const QSize start = WindowSize();
    Click(kDriveButton); // a long message: how to drive
    Keys(QStringLiteral("key"), QStringLiteral("Escape"));
    Click(kGoButton);
    for (int i = 0; i < 5; ++i) {
        SendTelemetry("V00000001M00000010N00000020\r\n"); // far below the battery threshold
        ProcessEventsFor(200ms);
    }
    Click(kStopButton);
    ProcessEventsFor(1500ms); // the link goes stale, and its field says so
    Screenshot(QStringLiteral("status-bar-after-messages"));
    EXPECT_EQ(WindowSize(), start);
}

// Scrolled back in the raw log with the mouse wheel, the operator reads on while frames keep
// coming: the rows in view stay. Back at the end, the log follows the new lines again. (The
// wheel leaves the focus where it is, so no blinking caret changes what is compared.)
TEST_F(WindowDesktopTest, TheRawLogStaysWhereScrolledBackUntilTheEnd) {
    Click(kDebugTab);
    Click(kRawDebug);
    SendLines(1, 150);
    Wheel(kWheelUp, 15);
    const QImage scrolledBack = WindowImage().copy(kLogArea);
    ASSERT_FALSE(scrolledBack.isNull());
    Screenshot(QStringLiteral("raw-log-scrolled-back"));
    SendLines(151, 60);
    EXPECT_EQ(WindowImage().copy(kLogArea), scrolledBack) << "the rows in view moved";

    Wheel(kWheelDown, 200);
    const QImage atEnd = WindowImage().copy(kLogArea);
    EXPECT_NE(atEnd, scrolledBack);
    SendLines(211, 20);
    EXPECT_NE(WindowImage().copy(kLogArea), atEnd) << "the log did not follow the new lines";
    Screenshot(QStringLiteral("raw-log-following"));
}

// The replay bar along the window's foot, and the "M0:" readout the replay fills.
constexpr Spot kReplayPause{309, 471};
constexpr Spot kReplaySpeed{358, 471};
constexpr Spot kReplayForward{530, 471}; // on the slider's groove, right of its handle
const QRect kMotorZeroReadout{144, 219, 78, 19};

class ReplayDesktopTest : public OperatorDesktopTest {
protected:
    // A minute of motor 0 frames, one a second, each the second it came in.
    void SetUp() override {
        ASSERT_TRUE(DesktopToolsPresent());
        ASSERT_TRUE(robot_.bind(QHostAddress::LocalHost, 0));
        QByteArray recording = "torvane-recording 1 start=2026-12-16T09:40:00.000000Z\n";
        for (int second = 0; second <= 60; ++second)
            recording += QByteArray::number(second * 1'000'000) + " rx udp 127.0.0.1:4210 M" +
                         QByteArray::number(second, 16).toUpper().rightJustified(8, '0') +
                         "\\r\\n\n";
        QFile file(QDir::current().filePath(QStringLiteral("minute.trec")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(recording);
        file.close();
        StartDisplay();
        StartConsole(robot_.localPort(), 0, {QStringLiteral("--replay"), file.fileName()});
    }
    QImage Readout() { return WindowImage().copy(kMotorZeroReadout); }
};

// Paused, the readout holds; a click on the slider's groove moves the replay on (a page step)
// and the pause holds; at the fastest speed, played on, the replay runs to its end at once.
TEST_F(ReplayDesktopTest, TheBarPausesSeeksAndSpeedsTheReplay) {
    ProcessEventsFor(1500ms); // a second or two in
    Click(kReplayPause);
    const QImage paused = Readout();
    ASSERT_FALSE(paused.isNull());
    ProcessEventsFor(2s);
    EXPECT_EQ(Readout(), paused) << "the replay went on while paused";
    Screenshot(QStringLiteral("replay-paused"));

    Click(kReplayForward);
    ProcessEventsFor(500ms);
    const QImage sought = Readout();
    EXPECT_NE(sought, paused) << "the seek showed nothing new";
    ProcessEventsFor(2s);
    EXPECT_EQ(Readout(), sought) << "the replay went on after the seek";
    Screenshot(QStringLiteral("replay-sought"));

    // Back a step, then the fastest speed: played on, the rest of the minute goes by at once.
    Click(Spot{kReplayForward.x - 120, kReplayForward.y});
    ProcessEventsFor(500ms);
    const QImage early = Readout();
    Click(kReplaySpeed);
    Keys(QStringLiteral("key"), QStringLiteral("End"));
    Keys(QStringLiteral("key"), QStringLiteral("Return"));
    Click(kReplayPause); // play
    ProcessEventsFor(1s);
    const QImage ended = Readout();
    EXPECT_NE(ended, early) << "nothing was replayed";
    ProcessEventsFor(1s);
    EXPECT_EQ(Readout(), ended) << "still replaying a second later";
    Screenshot(QStringLiteral("replay-ended"));
}

} // namespace operator_window_test
} // namespace torvane::testing
