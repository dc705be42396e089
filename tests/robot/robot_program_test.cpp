// The torvane-robot program itself, started as a process: help, refusals, a taken port,
// and a clean exit on SIGTERM and SIGINT.
#include "telemetry_recorder.h"
#include "test_support/event_wait.h"
#include "test_support/program_run.h"
#include "test_support/row_name.h"

#include <QDir>
#include <QNetworkDatagram>
#include <QProcess>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace torvane::robot {
namespace robot_program_test {

using torvane::testing::PrintTo;

using torvane::testing::kWaitLimit;
using torvane::testing::WaitUntil;

// QProcess takes its time limits as an int count of milliseconds, hence the cast from the chrono
// count.
constexpr int kTimeoutMs = static_cast<int>(kWaitLimit.count());

using torvane::testing::Finished;

// Runs the program to its end, so it suits the cases that finish by themselves. The signal test
// needs a live process and drives QProcess directly.
Finished RunRobot(const QStringList& arguments) {
    return torvane::testing::RunProgram(QStringLiteral(TORVANE_ROBOT_PROGRAM), arguments);
}

TEST(RobotProgram, HelpPrintsUsageAndSucceeds) {
    const Finished run = RunRobot({QStringLiteral("--help")});
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains(QStringLiteral("Usage:"))) << run.out.toStdString();
    // Looks for the option names alone, so the help text can be reworded freely. The name is
    // streamed to show which option is missing.
    for (const char* option : {"--version", "--udp-port", "--bind", "--console", "--no-udp",
                               "--pty", "--pty-link", "--rate", "--seed", "--quiet"})
        EXPECT_TRUE(run.out.contains(QLatin1String(option))) << option;
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

TEST(RobotProgram, VersionPrintsTheProjectVersionAndSucceeds) {
    const Finished run = RunRobot({QStringLiteral("--version")});
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0);
    // Takes the first line of the output, so further lines after the version do not matter. The
    // two adjacent literals join into one string before the comparison.
    EXPECT_EQ(run.out.section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("torvane-robot " TORVANE_PROJECT_VERSION));
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

struct UsageCase {
    std::string name;
    QStringList arguments;
    QString messagePart;
};

class RobotProgramUsage : public ::testing::TestWithParam<UsageCase> {};

// Exit code 2 marks a command line the program refuses; a failure to start with valid arguments,
// such as a taken port, gives 1. The message has to name the argument at fault, which messagePart
// holds.
TEST_P(RobotProgramUsage, RefusedWithAMessageAndExitCode2) {
    const Finished run = RunRobot(GetParam().arguments);
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("torvane-robot: "))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(GetParam().messagePart)) << run.err.toStdString();
}

// In NoLink the arguments are valid one by one, but without UDP and without a terminal the robot
// could not be reached, so the message has to point to --pty. HostNameForConsole shows that the
// console address must be numeric.
INSTANTIATE_TEST_SUITE_P(
    Arguments, RobotProgramUsage,
    ::testing::Values(UsageCase{"UnknownOption", {"--bogus"}, "bogus"},
                      UsageCase{"BadRate", {"--rate", "0"}, "--rate"},
                      UsageCase{"HostNameForConsole", {"--console", "localhost:9632"}, "--console"},
                      UsageCase{"NoLink", {"--no-udp"}, "--pty"}),
    torvane::testing::RowName());

TEST(RobotProgram, APortAlreadyTakenEndsItWithAClearMessage) {
    QUdpSocket holder;
    // Port 0 lets the system pick a free port. DontShareAddress makes a second bind to it fail,
    // and the socket stays open to the end of the test so that the port remains taken.
    ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    const QString port = QString::number(holder.localPort());
    // The console address is the holder itself, so telemetry sent in spite of the failure would
    // land in the holder's queue, where the last check looks.
    const Finished run = RunRobot({"--udp-port", port, "--console", "127.0.0.1:" + port});
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 1);
    // Compares the whole error output apart from outer white space, so an extra warning fails the
    // test as well.
    EXPECT_EQ(run.err.trimmed(),
              "torvane-robot: UDP port " + port + " on 127.0.0.1 is already in use");
    EXPECT_FALSE(holder.hasPendingDatagrams()) << "it sent telemetry all the same";
}

struct SignalCase {
    std::string name;
    int signalNumber;
};

class RobotProgramStop : public ::testing::TestWithParam<SignalCase> {};

TEST_P(RobotProgramStop, EndsCleanlyAndRemovesTheLink) {
    QUdpSocket console;
    ASSERT_TRUE(console.bind(QHostAddress::LocalHost, 0));
    // An absolute path, so that the robot's process, this test and the printed "(link ...)" text
    // mean the same file.
    const QString link = QDir::current().absoluteFilePath(QStringLiteral("robot-tty"));

    QProcess robot;
    // UDP port 0 lets the system choose, which keeps the test clear of a robot already running on
    // this machine.
    robot.start(QStringLiteral(TORVANE_ROBOT_PROGRAM),
                {"--udp-port", "0", "--console",
                 "127.0.0.1:" + QString::number(console.localPort()), "--pty-link", link});
    ASSERT_TRUE(robot.waitForStarted(kTimeoutMs));

    testing::TelemetryRecorder recorder;
    // The signal must meet a robot that is fully up, so wait until telemetry has arrived and the
    // link exists. Without this the signal could come in the middle of the start.
    const bool running = WaitUntil([&] {
        while (console.hasPendingDatagrams())
            recorder.Feed(console.receiveDatagram().data().toStdString());
        return !recorder.Empty() && std::filesystem::is_symlink(link.toStdString());
    });
    // Ends the child before failing, and so collects its whole error output for the message.
    if (!running) {
        robot.kill();
        robot.waitForFinished(kTimeoutMs);
        FAIL() << "no telemetry or no link: " << robot.readAllStandardError().toStdString();
    }

    ASSERT_EQ(::kill(static_cast<pid_t>(robot.processId()), GetParam().signalNumber), 0);
    ASSERT_TRUE(robot.waitForFinished(kTimeoutMs));
    // A process that dies of the signal itself is reported as CrashExit, so NormalExit with code 0
    // shows that the program caught the signal and left in order.
    EXPECT_EQ(robot.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(robot.exitCode(), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(link.toStdString()));

    const QString out = QString::fromLocal8Bit(robot.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("telemetry to 127.0.0.1:%1").arg(console.localPort())))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("(link %1)").arg(link))) << out.toStdString();
    // The row's name serves twice: as the test's name and as the signal name the robot must print.
    EXPECT_TRUE(
        out.contains(QStringLiteral("stopping on ") + QString::fromStdString(GetParam().name)))
        << out.toStdString();
    EXPECT_TRUE(robot.readAllStandardError().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Signals, RobotProgramStop,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGINT", SIGINT}),
                         torvane::testing::RowName());

} // namespace robot_program_test
} // namespace torvane::robot
