// The console's error dialog as an operator meets it on a real desktop: a request to quit ends
// the console while the dialog of its start-up waits for an answer.
#include "operator_desktop.h"
#include "test_support/event_wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>

#include <gtest/gtest.h>

#include <csignal>

namespace torvane::testing {
namespace operator_dialogs_test {

// A request to quit ends the console within this, dialog or not.
constexpr std::chrono::milliseconds kQuitWithin = 2s;

class StartupDialogDesktopTest : public OperatorDesktopTest,
                                 public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(DesktopToolsPresent());
        ASSERT_TRUE(robot_.bind(QHostAddress::LocalHost, 0));
        StartDisplay();
        // A comma where the factor wants a point: start-up's "Set" shows the error dialog.
        WriteConfig(robot_.localPort(), 0, {QStringLiteral("EditBatVoltageConv_Text=1,5")});
        LaunchConsole();
    }

    QString ConfigText() {
        QFile config(QDir::current().filePath(QStringLiteral("config.ini")));
        return config.open(QIODevice::ReadOnly) ? QString::fromLatin1(config.readAll()) : QString();
    }
};

// SIGTERM or SIGINT while the start-up dialog waits: the console ends at once, having saved its
// settings (the factor as it was typed, and the keys the file lacked).
TEST_P(StartupDialogDesktopTest, AQuitRequestEndsTheConsoleAndSavesItsSettings) {
    ASSERT_TRUE(WaitUntil([this] { return !VisibleWindows(QStringLiteral("^torvane$")).isEmpty(); },
                          kStartLimit))
        << "no start-up dialog; " << console_.Output().toStdString();
    ASSERT_FALSE(ConfigText().contains(u"EditStaleTime_Text"));
    Screenshot(QStringLiteral("startup-dialog"));

    QElapsedTimer quitting;
    quitting.start();
    ::kill(static_cast<pid_t>(console_.Pid()), GetParam());
    EXPECT_TRUE(WaitUntil([this] { return !console_.Running(); }, kQuitWithin))
        << "the console ran on with its start-up dialog open";
    RecordProperty("quit_ms", static_cast<int>(quitting.elapsed()));
    EXPECT_EQ(console_.Stop(), 0) << console_.Output().toStdString();
    const QString saved = ConfigText();
    EXPECT_TRUE(saved.contains(u"EditBatVoltageConv_Text=1,5")) << saved.toStdString();
    EXPECT_TRUE(saved.contains(u"EditStaleTime_Text=")) << "settings not saved";
    EXPECT_EQ(Next(200ms), "") << "nothing goes to the robot: it was never set moving";
}

INSTANTIATE_TEST_SUITE_P(Requests, StartupDialogDesktopTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& request) {
                             return request.param == SIGTERM ? "Sigterm" : "Sigint";
                         });

} // namespace operator_dialogs_test
} // namespace torvane::testing
