// The console window and a torvane-robot process on a pseudo-terminal, opened by name as the
// operator opens a serial port: the readouts from the serial stream, "Send Raw" reaching the
// robot on the line (and the UDP target), and Close.
#include "console_readouts.h"
#include "e2e_support.h"
#include "harness/dialog_recorder.h"
#include "harness/robot_socket.h"
#include "test_support/event_wait.h"

#include "app/fmain.h"
#include "app/lamp.h"
#include "ui_fmain.h"

#include <QDir>

#include <cstdint>
#include <filesystem>

namespace torvane::testing {
namespace console_robot_serial_test {

using harness::DialogRecorder;
using harness::RobotSocket;

constexpr std::uint64_t kFramesWatched = 30; // ten telemetry lines
// Long enough for a dozen telemetry lines to arrive were the port still open.
constexpr std::chrono::milliseconds kQuietPeriod = 500ms;

// The robot speaks only on its pseudo-terminal; UDP sends of the console go to a loopback
// socket of the test.
class ConsoleRobotSerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        linkPath = QDir::current().absoluteFilePath(QStringLiteral("robot-tty"));
        robot.StartOnPseudoTerminal(linkPath);
        window = std::make_unique<TFMain>();
        Ui().EditUDPIP->setText(QStringLiteral("127.0.0.1"));
        Ui().EditUDPSendPort->setText(QString::number(udpTarget.Port()));
        Ui().EditUDPPort->setText(QStringLiteral("0"));
        window->show();
    }

    void TearDown() override {
        window.reset();
        EXPECT_EQ(robot.Stop(), 0) << robot.Output().toStdString();
        EXPECT_FALSE(std::filesystem::is_symlink(linkPath.toStdString()))
            << "the robot left its link behind";
        EXPECT_TRUE(dialogs.texts.empty()) << ::testing::PrintToString(dialogs.Messages());
    }

    Ui::TFMain& Ui() { return window->Controls(); }

    // Opens the robot's line by its link and waits until telemetry shows on every readout.
    void OpenRobotLine() {
        Ui().EditSerialName->setText(linkPath);
        Ui().BOpenSerial->click();
        ASSERT_TRUE(window->Session().SerialOpen()) << ::testing::PrintToString(dialogs.Messages());
        EXPECT_EQ(Ui().ShapeSerialState->BrushColor().name().toStdString(),
                  clGreen.name().toStdString());
        // The stream repeats every tick, so a first frame the new decoder drops comes again.
        ASSERT_TRUE(WaitUntil(
            [&] {
                return !Ui().EditBatVoltageRaw->text().isEmpty() &&
                       !Ui().EditM0Speed->text().isEmpty() && !Ui().EditM1Speed->text().isEmpty();
            },
            kStartLimit))
            << robot.Output().toStdString();
    }

    DialogRecorder dialogs;
    RobotSocket udpTarget;
    RobotProcess robot;
    QString linkPath;
    std::unique_ptr<TFMain> window;
};

TEST_F(ConsoleRobotSerialTest, ReadoutsFollowTheLineUntilItIsClosed) {
    ASSERT_NO_FATAL_FAILURE(OpenRobotLine());
    const std::uint64_t handled = window->FramesHandled();
    ASSERT_TRUE(WaitUntil([&] { return window->FramesHandled() >= handled + kFramesWatched; }));
    EXPECT_TRUE(ShowsBatteryReading(Ui().EditBatVoltageRaw->text(), Ui().EditBatVoltage->text()));
    EXPECT_EQ(CurrentSpeeds(Ui()), (Speeds{0, 0}));

    Ui().BCloseSerial->click();
    EXPECT_FALSE(window->Session().SerialOpen());
    EXPECT_EQ(Ui().ShapeSerialState->BrushColor().name().toStdString(), clRed.name().toStdString());
    // Readouts of chunks received before the close may still be on their way to the view.
    QCoreApplication::processEvents();
    const std::uint64_t handledAtClose = window->FramesHandled();
    const std::string rawAtClose = Ui().EditBatVoltageRaw->text().toStdString();
    EXPECT_FALSE(WaitUntil([&] { return window->FramesHandled() != handledAtClose; }, kQuietPeriod))
        << "frames still arrive after Close";
    EXPECT_EQ(Ui().EditBatVoltageRaw->text().toStdString(), rawAtClose);
    EXPECT_TRUE(robot.Running()) << robot.Output().toStdString();
}

TEST_F(ConsoleRobotSerialTest, SendRawDrivesMotorZeroOverTheLine) {
    ASSERT_NO_FATAL_FAILURE(OpenRobotLine());
    ASSERT_TRUE(WaitUntil([&] {
        return CurrentSpeeds(Ui()) == Speeds{0, 0};
    })) << "the robot is not at rest";
    Ui().EditSendRaw->setText(QStringLiteral("S006405DCS01640000"));
    Ui().BSendRaw->click();

    const std::vector<Speeds> trace = WatchSpeedsUntil(Ui(), {1500, 0});
    EXPECT_TRUE(ApproachesMonotonically(MotorValues(trace, &Speeds::m0), 0, 1500));
    EXPECT_TRUE(ApproachesMonotonically(MotorValues(trace, &Speeds::m1), 0, 0));
    // The robot has no UDP link here: the command came by the line.
    for (const char* setPoint :
         {"motor 0: speed 1500, acceleration 100", "motor 1: speed 0, acceleration 100"})
        EXPECT_TRUE(robot
                        .WaitForOutput(QRegularExpression(
                            QStringLiteral("^pty .*%1").arg(QRegularExpression::escape(setPoint)),
                            QRegularExpression::MultilineOption))
                        .hasMatch())
            << robot.Output().toStdString();

    // The same text went to the UDP target, from the console's listen port.
    const QNetworkDatagram datagram = udpTarget.Next();
    EXPECT_EQ(datagram.data().toStdString(), "S006405DCS01640000");
    EXPECT_EQ(datagram.senderPort(), window->Session().UdpLocalPort());
    EXPECT_TRUE(udpTarget.NothingWithin());
}

} // namespace console_robot_serial_test
} // namespace torvane::testing
