// The console's error dialog as an operator meets it on a real desktop: a request to quit ends
// the console while the dialog of its start-up waits for an answer, and Escape pressed in the
// dialog stops the robot and closes that dialog, opening none on top of it.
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

// Places in the window (the design layout).
constexpr Spot kUdpSendPortField{480, 62};
constexpr Spot kSendUdpButton{125, 96};
constexpr Spot kStopButton{651, 178};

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

using ErrorDialogDesktopTest = OperatorDesktopTest;

// "Send UDP" with "UDP Send Port" emptied shows the error dialog. Escape there, out of habit, is
// Stop; that stop cannot go out by UDP either, which the status bar says in red, and Escape closes
// the dialog it was pressed in. Pressed again and again, and Stop clicked, it opens none.
TEST_F(ErrorDialogDesktopTest, EscapeClosesTheDialogAndAStopThatCannotGoOutOpensNone) {
    // The dialog is titled with the program's name, the window "Torvane"; xdotool does not
    // tell them apart by letter case, so the window is left out by its id.
    const auto dialogs = [this] {
        QStringList found = VisibleWindows(QStringLiteral("^torvane$"));
        found.removeAll(window_);
        return found;
    };
    Click(kUdpSendPortField);
    Keys(QStringLiteral("key"), QStringLiteral("ctrl+a"));
    Keys(QStringLiteral("key"), QStringLiteral("BackSpace"));
    Click(kSendUdpButton);
    ASSERT_TRUE(WaitUntil([&] { return dialogs().size() == 1; }, 5s)) << "no error dialog";
    Screenshot(QStringLiteral("send-udp-dialog"));

    Keys(QStringLiteral("key"), QStringLiteral("Escape"));
    EXPECT_TRUE(WaitUntil([&] { return dialogs().isEmpty(); }, 2s))
        << dialogs().size() << " error dialogs after Escape in one";
    Screenshot(QStringLiteral("after-escape"));

    Keys(QStringLiteral("key"), QStringLiteral("Escape"));
    Keys(QStringLiteral("key"), QStringLiteral("Escape"));
    Click(kStopButton);
    ProcessEventsFor(300ms);
    EXPECT_EQ(dialogs().size(), 0) << "error dialogs open after three Escapes and Stop";
    Screenshot(QStringLiteral("after-three-escapes-and-stop"));
    EXPECT_TRUE(console_.Running());
}

} // namespace operator_dialogs_test
} // namespace torvane::testing
