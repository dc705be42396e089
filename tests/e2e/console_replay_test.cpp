// Recording a session with two robots, one on loopback UDP and one on a pseudo-terminal, from
// the window (telemetry on both links, Go and Stop sent), then replaying the file at full
// speed in a fresh window: the same final readouts and the same received text in the log, with
// the messages sent shown as lines of the replay.
#include "e2e_support.h"
#include "harness/dialog_recorder.h"
#include "harness/robot_socket.h"
#include "test_support/event_wait.h"

#include "app/fmain.h"
#include "app/record_control.h"
#include "ui_fmain.h"

#include <QDir>
#include <QRegularExpression>

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace torvane::testing {
namespace console_replay_test {

using harness::DialogRecorder;
using harness::RobotSocket;

constexpr std::uint64_t kFramesWatched = 30; // five telemetry lines of each robot
constexpr std::chrono::milliseconds kQuietPeriod = 300ms;

struct Readouts {
    QString raw, volts, m0, m1;
    bool operator==(const Readouts&) const = default;
};

void PrintTo(const Readouts& r, std::ostream* os) {
    *os << r.raw.toStdString() << " " << r.volts.toStdString() << " " << r.m0.toStdString() << " "
        << r.m1.toStdString();
}

Readouts ReadoutsOf(Ui::TFMain& ui) {
    return {ui.EditBatVoltageRaw->text(), ui.EditBatVoltage->text(), ui.EditM0Speed->text(),
            ui.EditM1Speed->text()};
}

// The log's received text: the replay's sent lines taken out, and line breaks too, since a
// sent message that came in the middle of a line of serial text starts a line of its own.
QString ReceivedText(QString log) {
    log.remove(QRegularExpression(QStringLiteral("\\[replay\\] sent by [^\\n]*\\n")));
    return log.remove(QLatin1Char('\n'));
}

class ConsoleReplayTest : public ::testing::Test {
protected:
    // A window aimed at `target` (loopback), listening on a port the system picks.
    std::unique_ptr<TFMain> NewWindow(quint16 targetPort) {
        auto window = std::make_unique<TFMain>();
        window->Controls().EditUDPIP->setText(QStringLiteral("127.0.0.1"));
        window->Controls().EditUDPSendPort->setText(QString::number(targetPort));
        window->Controls().EditUDPPort->setText(QStringLiteral("0"));
        window->show();
        return window;
    }

    bool WaitForFrames(TFMain& window, std::uint64_t count) {
        const std::uint64_t handled = window.FramesHandled();
        return WaitUntil([&] { return window.FramesHandled() >= handled + count; }, kStartLimit);
    }

    DialogRecorder dialogs;
    RobotSocket quietTarget; // the replay window's target: it must receive nothing
};

TEST_F(ConsoleReplayTest, AReplayAtFullSpeedShowsWhatTheLiveSessionShowed) {
    const QString linkPath = QDir::current().absoluteFilePath(QStringLiteral("robot-tty"));
    const QString recording = QDir::current().absoluteFilePath(QStringLiteral("session.trec"));
    RobotProcess serialRobot;
    serialRobot.StartOnPseudoTerminal(linkPath);
    RobotProcess udpRobot;
    std::unique_ptr<TFMain> live = NewWindow(quietTarget.Port());
    Ui::TFMain& ui = live->Controls();
    ASSERT_TRUE(live->Session().UdpListening());
    udpRobot.StartOverUdp(live->Session().UdpLocalPort());
    ASSERT_NE(udpRobot.UdpPort(), 0) << udpRobot.Output().toStdString();
    ui.EditUDPSendPort->setText(QString::number(udpRobot.UdpPort()));
    ui.EditSerialName->setText(linkPath);
    ui.BOpenSerial->click();
    ASSERT_TRUE(live->Session().SerialOpen()) << ::testing::PrintToString(dialogs.Messages());
    ASSERT_TRUE(WaitForFrames(*live, kFramesWatched));

    // The log from the moment the recording starts: what waits is flushed by unchecking.
    ui.CBRawDebug->setChecked(false);
    ui.MemoDebug->clear();
    live->SetFileChooser([&](FileChoice, const QString&) { return recording; });
    ui.CBRawDebug->setChecked(true);
    ui.BRecord->click();
    ASSERT_TRUE(live->Recording().Recorder().Recording());

    ASSERT_TRUE(WaitForFrames(*live, kFramesWatched));
    ui.EditM0SetSpeed->setText(QStringLiteral("200"));
    ui.EditM0SetAcc->setText(QStringLiteral("255"));
    ui.EditM1SetSpeed->setText(QStringLiteral("-100"));
    ui.EditM1SetAcc->setText(QStringLiteral("255"));
    ui.BGo->click();
    ASSERT_TRUE(WaitForFrames(*live, kFramesWatched));
    ui.BStop->click();
    ASSERT_TRUE(WaitForFrames(*live, kFramesWatched));

    // The robots go quiet before the recording stops, so the readouts show its last frames.
    EXPECT_EQ(udpRobot.Stop(), 0) << udpRobot.Output().toStdString();
    EXPECT_EQ(serialRobot.Stop(), 0) << serialRobot.Output().toStdString();
    ProcessEventsFor(kQuietPeriod);
    ui.BRecord->click();
    ASSERT_FALSE(live->Recording().Recorder().Recording());
    ui.CBRawDebug->setChecked(false);
    const Readouts liveReadouts = ReadoutsOf(ui);
    const QString liveLog = ui.MemoDebug->toPlainText();
    live.reset();
    ASSERT_FALSE(liveLog.isEmpty());

    std::unique_ptr<TFMain> replaying = NewWindow(quietTarget.Port());
    Ui::TFMain& replayUi = replaying->Controls();
    replayUi.CBRawDebug->setChecked(true);
    replayUi.MemoDebug->clear();
    ASSERT_TRUE(replaying->StartReplay(recording, ReplayPace{1.0, true}));
    ASSERT_TRUE(WaitUntil([&] { return replaying->Replay() == nullptr; }, kStartLimit));
    QCoreApplication::processEvents();
    replayUi.CBRawDebug->setChecked(false);

    EXPECT_EQ(ReadoutsOf(replayUi), liveReadouts);
    const QString replayLog = replayUi.MemoDebug->toPlainText();
    EXPECT_EQ(ReceivedText(replayLog).toStdString(), ReceivedText(liveLog).toStdString());
    const QString stop = QStringLiteral("S00FF0000S01FF0000");
    const QString go = QStringLiteral("S00FF00C8S01FFFF9C");
    QStringList sentLines;
    for (const QString& line : replayLog.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("[replay] sent by ")))
            sentLines << line;
    // Go, then the stop on both links, repeated while the recording ran on.
    ASSERT_GE(sentLines.size(), 3);
    EXPECT_EQ(sentLines.takeFirst(), QStringLiteral("[replay] sent by UDP: ") + go);
    const QStringList stops{QStringLiteral("[replay] sent by serial: ") + stop,
                            QStringLiteral("[replay] sent by UDP: ") + stop};
    EXPECT_EQ(sentLines.mid(0, 2), stops);
    for (const QString& line : sentLines)
        EXPECT_TRUE(stops.contains(line)) << line.toStdString();
    EXPECT_TRUE(quietTarget.NothingWithin(50ms));
    EXPECT_TRUE(dialogs.texts.empty()) << ::testing::PrintToString(dialogs.Messages());
}

// A recording that cannot be replayed is said on standard error, with status 1, before any
// window opens (no dialog that speaks of data corruption).
TEST(ConsoleReplayCommandLine, AnUnreadableRecordingEndsWithStatusOneAndNoWindow) {
    QProcess console;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    console.setProcessEnvironment(environment);
    console.start(QStringLiteral(TORVANE_CONSOLE_PROGRAM),
                  {QStringLiteral("--replay"), QStringLiteral("no-such-run.trec")});
    ASSERT_TRUE(console.waitForFinished(static_cast<int>(kStartLimit.count())));
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(console.readAllStandardError());
    EXPECT_TRUE(error.contains(QStringLiteral("no-such-run.trec"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(QStringLiteral("config.ini"))) << "a window ran and saved";
}

} // namespace console_replay_test
} // namespace torvane::testing
