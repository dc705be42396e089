// The console window and a torvane-robot process over loopback UDP: the robot's telemetry on
// the Data page, Go and Stop (also by the Escape key) driving its motors, and the raw
// traffic log.
#include "console_readouts.h"
#include "e2e_support.h"
#include "harness/dialog_recorder.h"
#include "harness/virtual_gamepad.h"
#include "links/gamepad_link.h"
#include "test_support/event_wait.h"
#include "test_support/row_name.h"

#include "app/fmain.h"
#include "app/lamp.h"
#include "ui_fmain.h"

#include <QApplication>
#include <QTest>

#include <cstdint>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

namespace torvane::testing {
namespace console_robot_udp_test {

using harness::DialogRecorder;
using testing::PrintTo;

constexpr int kChangesWatched = 5;
constexpr std::uint64_t kFramesWatched = 30; // ten telemetry lines
constexpr qsizetype kLinesWatched = 5;
constexpr int kHexBase = 16;

// The console listens on a port the system picks; the robot answers there and takes
// commands on a port of its own, which the console targets.
class ConsoleRobotUdpTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<TFMain>();
        Ui().EditUDPIP->setText(QStringLiteral("127.0.0.1"));
        Ui().EditUDPPort->setText(QStringLiteral("0"));
        window->show();
        ASSERT_TRUE(window->Session().UdpListening());
        robot.StartOverUdp(ListenPort());
        ASSERT_NE(robot.UdpPort(), 0) << robot.Output().toStdString();
        Ui().EditUDPSendPort->setText(QString::number(robot.UdpPort()));
        // The stream repeats every tick, so a first frame the new decoder drops comes again.
        ASSERT_TRUE(WaitUntil(
            [&] {
                return !Ui().EditBatVoltageRaw->text().isEmpty() &&
                       !Ui().EditBatVoltage->text().isEmpty() &&
                       !Ui().EditM0Speed->text().isEmpty() && !Ui().EditM1Speed->text().isEmpty();
            },
            kStartLimit))
            << robot.Output().toStdString();
    }

    void TearDown() override {
        window.reset();
        EXPECT_EQ(robot.Stop(), 0) << robot.Output().toStdString();
        EXPECT_TRUE(dialogs.texts.empty()) << ::testing::PrintToString(dialogs.Messages());
    }

    Ui::TFMain& Ui() { return window->Controls(); }
    quint16 ListenPort() const { return window->Session().UdpLocalPort(); }

    // Whether the robot reports `message` as received from the console's listen port.
    bool RobotReceivedFromConsole(const QString& message) {
        const QString line = QStringLiteral("udp 127.0.0.1:%1 %2").arg(ListenPort()).arg(message);
        return robot
            .WaitForOutput(
                QRegularExpression(QStringLiteral("^%1$").arg(QRegularExpression::escape(line)),
                                   QRegularExpression::MultilineOption))
            .hasMatch();
    }

    DialogRecorder dialogs;
    RobotProcess robot;
    std::unique_ptr<TFMain> window;
};

TEST_F(ConsoleRobotUdpTest, BatteryReadoutsFollowTheRobot) {
    // Each change of the raw readout with the volts shown beside it; and how often the
    // activity lamp changed.
    std::vector<std::pair<QString, QString>> readings;
    std::vector<QColor> lampColours{Ui().ShapeComBlink->BrushColor()};
    WaitUntil(
        [&] {
            const QString raw = Ui().EditBatVoltageRaw->text();
            if (readings.empty() || readings.back().first != raw)
                readings.emplace_back(raw, Ui().EditBatVoltage->text());
            if (Ui().ShapeComBlink->BrushColor() != lampColours.back())
                lampColours.push_back(Ui().ShapeComBlink->BrushColor());
            return readings.size() > kChangesWatched && lampColours.size() > kChangesWatched;
        },
        kStartLimit);

    EXPECT_GT(readings.size(), kChangesWatched) << "the battery readout stopped changing";
    for (const auto& [raw, volts] : readings)
        EXPECT_TRUE(ShowsBatteryReading(raw, volts));
    EXPECT_GT(lampColours.size(), kChangesWatched) << "the activity lamp stopped blinking";
    for (std::size_t i = 1; i < lampColours.size(); ++i)
        EXPECT_TRUE(lampColours[i] == clGreen || lampColours[i] == clLime)
            << lampColours[i].name().toStdString();
}

struct StopRow {
    std::string name;
    std::function<void(Ui::TFMain&)> stop;
};

class GoAndStopTest : public ConsoleRobotUdpTest, public ::testing::WithParamInterface<StopRow> {};

TEST_P(GoAndStopTest, MotorsRampToTheSetPointsAndBackToRest) {
    const Speeds rest{0, 0};
    ASSERT_TRUE(WaitUntil([&] { return CurrentSpeeds(Ui()) == rest; }))
        << "the robot is not at rest";
    Ui().EditM0SetSpeed->setText(QStringLiteral("600"));
    Ui().EditM0SetAcc->setText(QStringLiteral("100"));
    Ui().EditM1SetSpeed->setText(QStringLiteral("-400"));
    Ui().EditM1SetAcc->setText(QStringLiteral("50"));
    Ui().BGo->click();

    const std::vector<Speeds> toSetPoints = WatchSpeedsUntil(Ui(), {600, -400});
    EXPECT_TRUE(ApproachesMonotonically(MotorValues(toSetPoints, &Speeds::m0), 0, 600));
    EXPECT_TRUE(ApproachesMonotonically(MotorValues(toSetPoints, &Speeds::m1), 0, -400));
    EXPECT_TRUE(RobotReceivedFromConsole(
        QStringLiteral(R"("S00640258S0132FE70" -> motor 0: speed 600, acceleration 100; )"
                       "motor 1: speed -400, acceleration 50")))
        << robot.Output().toStdString();

    GetParam().stop(Ui());
    const std::vector<Speeds> toRest = WatchSpeedsUntil(Ui(), rest);
    EXPECT_TRUE(ApproachesMonotonically(MotorValues(toRest, &Speeds::m0), 600, 0));
    EXPECT_TRUE(ApproachesMonotonically(MotorValues(toRest, &Speeds::m1), -400, 0));
    EXPECT_TRUE(RobotReceivedFromConsole(
        QStringLiteral(R"("S00FF0000S01FF0000" -> motor 0: speed 0, acceleration 255 (stop); )"
                       "motor 1: speed 0, acceleration 255 (stop)")))
        << robot.Output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    StopBy, GoAndStopTest,
    ::testing::Values(StopRow{"StopButton", [](Ui::TFMain& ui) { ui.BStop->click(); }},
                      // From a field above the pages while the Data page, with Stop on it, is
                      // not showing.
                      StopRow{"EscapeKey",
                              [](Ui::TFMain& ui) {
                                  ui.PageControl->setCurrentWidget(ui.TabConfig);
                                  ui.EditSendChannel->setFocus();
                                  QTest::keyClick(ui.EditSendChannel, Qt::Key_Escape);
                              }}),
    RowName());

// Driving as the operator does: Up held drives both motors up to the top speed, letting go
// brings them back to rest, Left turns (motor 0 backs, motor 1 drives), and a gamepad drives
// only while its dead-man button is held.
TEST_F(ConsoleRobotUdpTest, DrivingFollowsTheKeysAndTheGamepadAndStopsOnLettingGo) {
    const Speeds rest{0, 0};
    ASSERT_TRUE(WaitUntil([&] { return CurrentSpeeds(Ui()) == rest; }));
    Ui().EditM0SetSpeed->setText(QStringLiteral("600"));
    Ui().EditM1SetSpeed->setText(QStringLiteral("600"));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Ui().BDrive->click();
    QWidget* drive = QApplication::focusWidget();
    ASSERT_EQ(drive, Ui().BDrive);

    QTest::keyPress(drive, Qt::Key_Up);
    EXPECT_TRUE(ApproachesMonotonically(
        MotorValues(WatchSpeedsUntil(Ui(), {600, 600}), &Speeds::m0), 0, 600));
    QTest::keyRelease(drive, Qt::Key_Up);
    EXPECT_TRUE(
        ApproachesMonotonically(MotorValues(WatchSpeedsUntil(Ui(), rest), &Speeds::m0), 600, 0));

    QTest::keyPress(drive, Qt::Key_Left);
    const std::vector<Speeds> turning = WatchSpeedsUntil(Ui(), {-600, 600});
    EXPECT_TRUE(ApproachesMonotonically(MotorValues(turning, &Speeds::m0), 0, -600));
    EXPECT_TRUE(ApproachesMonotonically(MotorValues(turning, &Speeds::m1), 0, 600));
    QTest::keyRelease(drive, Qt::Key_Left);
    EXPECT_EQ(WatchSpeedsUntil(Ui(), rest).back(), rest);

    window->Gamepad().SetPollIntervals(5ms, 20ms);
    harness::VirtualGamepad pad("Field Pad");
    ASSERT_TRUE(pad.Plugged()) << pad.Error();
    ASSERT_TRUE(WaitUntil([&] { return Ui().LabelGamepad->text().contains("Field Pad"); }));
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTY, 32767); // full back, dead-man not yet held
    ProcessEventsFor(300ms);
    EXPECT_EQ(CurrentSpeeds(Ui()), rest);
    pad.SetButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    EXPECT_EQ(WatchSpeedsUntil(Ui(), {-600, -600}).back(), (Speeds{-600, -600}));
    pad.SetButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    EXPECT_EQ(WatchSpeedsUntil(Ui(), rest).back(), rest);
    EXPECT_TRUE(dialogs.texts.empty());
}

TEST_F(ConsoleRobotUdpTest, RawDebugLogsTheTelemetryLinesOnlyWhileChecked) {
    const std::string initialLog; // the log starts empty
    std::uint64_t handled = window->FramesHandled();
    ASSERT_TRUE(WaitUntil([&] { return window->FramesHandled() >= handled + kFramesWatched; }));
    EXPECT_EQ(Ui().MemoDebug->toPlainText().toStdString(), initialLog);

    // The complete lines logged: each datagram of the robot is a whole line.
    const auto loggedLines = [&] {
        QStringList lines = Ui().MemoDebug->toPlainText().split(u'\n');
        if (lines.size() < 2)
            return QStringList();
        lines.removeLast(); // the line under way, empty after a line break
        return lines;
    };
    Ui().CBRawDebug->setChecked(true);
    ASSERT_TRUE(WaitUntil([&] { return loggedLines().size() >= kLinesWatched; }))
        << Ui().MemoDebug->toPlainText().toStdString();

    const QRegularExpression telemetryLine(
        QStringLiteral("^V([0-9A-F]{8})M([0-9A-F]{8})N([0-9A-F]{8})$"));
    // The newest line is the one the readouts show, once the log has caught up: it is fed at
    // display rate, the readouts at each frame, so a frame may reach them first.
    const auto newestIsShown = [&] {
        const QStringList lines = loggedLines();
        const QRegularExpressionMatch newest =
            lines.isEmpty() ? QRegularExpressionMatch() : telemetryLine.match(lines.back());
        const auto value = [&](int field) {
            return static_cast<std::int32_t>(newest.captured(field).toUInt(nullptr, kHexBase));
        };
        return newest.hasMatch() && value(1) == ReadoutValue(*Ui().EditBatVoltageRaw) &&
               value(2) == ReadoutValue(*Ui().EditM0Speed) &&
               value(3) == ReadoutValue(*Ui().EditM1Speed);
    };
    EXPECT_TRUE(WaitUntil(newestIsShown))
        << Ui().MemoDebug->toPlainText().toStdString()
        << "readouts: " << ReadoutValue(*Ui().EditBatVoltageRaw) << ' '
        << ReadoutValue(*Ui().EditM0Speed) << ' ' << ReadoutValue(*Ui().EditM1Speed);
    for (const QString& line : loggedLines())
        EXPECT_TRUE(telemetryLine.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(Ui().MemoDebug->toPlainText().endsWith(u'\n')) << "a line was cut";

    Ui().CBRawDebug->setChecked(false);
    // Text of chunks received before the box was cleared may still be on its way to the view.
    QCoreApplication::processEvents();
    const std::string logged = Ui().MemoDebug->toPlainText().toStdString();
    handled = window->FramesHandled();
    ASSERT_TRUE(WaitUntil([&] { return window->FramesHandled() >= handled + kFramesWatched; }));
    EXPECT_EQ(Ui().MemoDebug->toPlainText().toStdString(), logged);
}

} // namespace console_robot_udp_test
} // namespace torvane::testing
