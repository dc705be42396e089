// A request to quit at any moment of the console's start-up: the program ends within 2 s. Before
// the window has read config.ini the request ends it at once and the file stays as it was; from
// then on the console quits as its close box does, saving its settings, also while the dialog
// of its start-up waits for an answer.
#include "test_support/event_wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <csignal>

namespace torvane {
namespace console_quit_test {

using namespace std::chrono_literals;
using torvane::testing::ProcessEventsFor;

constexpr std::chrono::milliseconds kQuitWithin = 2s;

QString ConfigPath() {
    return QDir::current().filePath(QStringLiteral("config.ini"));
}

QByteArray ReadConfig() {
    QFile config(ConfigPath());
    return config.open(QIODevice::ReadOnly) ? config.readAll() : QByteArray();
}

// The console aimed at `robotPort` on loopback, with a factor its start-up cannot read, so
// it starts with the error dialog.
QByteArray WriteConfig(quint16 robotPort) {
    const QByteArray text = "[Main]\r\nEditUDPIP_Text=127.0.0.1\r\nEditUDPSendPort_Text=" +
                            QByteArray::number(robotPort) +
                            "\r\nEditUDPPort_Text=0\r\nEditBatVoltageConv_Text=1,5\r\n";
    QFile config(ConfigPath());
    EXPECT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write(text);
    return text;
}

// From the start, through the building of the window, to the dialog waiting for long after.
class ConsoleQuitDuringStartUp : public ::testing::TestWithParam<int> {};

TEST_P(ConsoleQuitDuringStartUp, EndsWithinTwoSecondsWithTheSettingsWholeOrSaved) {
    QUdpSocket robot;
    ASSERT_TRUE(robot.bind(QHostAddress::LocalHost, 0));
    const QByteArray written = WriteConfig(robot.localPort());
    QProcess console;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    console.setProcessEnvironment(environment);
    console.start(QStringLiteral(TORVANE_PROGRAM), {});
    ASSERT_TRUE(console.waitForStarted());
    ProcessEventsFor(std::chrono::milliseconds(GetParam()));

    QElapsedTimer quitting;
    quitting.start();
    ::kill(static_cast<pid_t>(console.processId()), SIGTERM);
    const bool ended = console.waitForFinished(static_cast<int>(kQuitWithin.count()));
    EXPECT_TRUE(ended) << "still running " << quitting.elapsed() << " ms after SIGTERM";
    if (!ended) {
        console.kill();
        console.waitForFinished();
        return;
    }
    const QByteArray saved = ReadConfig();
    if (console.exitStatus() == QProcess::CrashExit) {
        // Ended by the signal itself, before the window read the settings.
        EXPECT_EQ(saved, written);
        return;
    }
    EXPECT_EQ(console.exitCode(), 0);
    EXPECT_TRUE(saved.contains("EditBatVoltageConv_Text=1,5")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("EditStaleTime_Text=")) << "not saved: " << saved.toStdString();
    EXPECT_FALSE(robot.hasPendingDatagrams()) << "the robot was never set moving";
}

INSTANTIATE_TEST_SUITE_P(MillisecondsAfterStart, ConsoleQuitDuringStartUp,
                         ::testing::Values(0, 100, 250, 400, 800, 1500),
                         [](const ::testing::TestParamInfo<int>& moment) {
                             return "After" + std::to_string(moment.param) + "ms";
                         });

} // namespace console_quit_test
} // namespace torvane
