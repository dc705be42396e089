// Settings through the real window: the file a first run writes, restarts, and a file that
// cannot be read.
#include "window_fixture.h"

#include "app/lamp.h"
#include "settings_test_support.h"

#include <QFile>
#include <QTabWidget>

#include <filesystem>

namespace torvane::testing {
namespace window_settings_test {

using SettingsWindowTest = WindowTest;

TEST_F(SettingsWindowTest, FirstRunWritesTheDesignValues) {
    window = std::make_unique<TFMain>();
    window->show();
    window->close();
    EXPECT_EQ(ReadConfig(), kDesignConfigFile);
}

TEST_F(SettingsWindowTest, RestartRestoresEverythingStored) {
    BuildAndShow();
    auto& ui = Ui();
    ui.CBAutoOpen->setChecked(false);
    ui.CBComBlinkMute->setChecked(true);
    ui.EditSerialName->setText(QStringLiteral("/dev/ttyACM3"));
    ui.EditBatVoltageConv->setText(QStringLiteral("0.004"));
    ui.EditBatVoltageTresh->setText(QStringLiteral("11.1"));
    ui.EditSendChannel->setText(QStringLiteral("Q"));
    ui.EditSendRaw->setText(QStringLiteral("  R1234 "));
    ui.EditSendValue->setText(QStringLiteral("-7"));
    ui.EditM0SetSpeed->setText(QStringLiteral("99")); // set-points are not stored
    ui.PageControl->setCurrentWidget(ui.TabConfig);
    window->move(40, 50);
    window->resize(700, 600); // wholly on the 800 x 800 screen of the offscreen platform
    const QString ip = ui.EditUDPIP->text();
    const QString sendPort = ui.EditUDPSendPort->text();
    window->close();
    window.reset();

    window = std::make_unique<TFMain>();
    EXPECT_EQ(Ui().CBComBlinkMute->isChecked(), true);
    EXPECT_EQ(Ui().EditSerialName->text(), QStringLiteral("/dev/ttyACM3"));
    EXPECT_EQ(Ui().EditBatVoltageConv->text(), QStringLiteral("0.004"));
    EXPECT_EQ(Ui().EditBatVoltageTresh->text(), QStringLiteral("11.1"));
    EXPECT_EQ(Ui().EditSendChannel->text(), QStringLiteral("Q"));
    EXPECT_EQ(Ui().EditSendRaw->text(), QStringLiteral("R1234")); // trimmed when written
    EXPECT_EQ(Ui().EditSendValue->text(), QStringLiteral("-7"));
    EXPECT_EQ(Ui().EditUDPIP->text(), ip);
    EXPECT_EQ(Ui().EditUDPSendPort->text(), sendPort);
    EXPECT_EQ(Ui().EditUDPPort->text(), QStringLiteral("0"));
    EXPECT_EQ(Ui().EditM0SetSpeed->text(), QStringLiteral("1500"));
    EXPECT_EQ(Ui().PageControl->currentWidget(), Ui().TabConfig);
    EXPECT_EQ(window->pos(), QPoint(40, 50));
    EXPECT_EQ(window->size(), QSize(700, 600));

    // The restored texts are what the show step works on.
    window->show();
    EXPECT_DOUBLE_EQ(window->BatVoltageConvValue(), 0.004);
    EXPECT_TRUE(window->Session().UdpListening());
}

struct StaleTimeRow {
    const char* name;
    const char* stored;
    double applied;     // seconds
    const char* dialog; // empty when none
};

class StaleTimeSetting : public WindowTest, public ::testing::WithParamInterface<StaleTimeRow> {};

// A stale time that cannot be used is reported and the one in force stays; start-up goes on.
TEST_P(StaleTimeSetting, IsAppliedAtStartAndStoredAsTyped) {
    const StaleTimeRow& row = GetParam();
    WriteConfig(std::string("[Main]\r\nEditUDPIP_Text=127.0.0.1\r\nEditUDPPort_Text=0\r\n"
                            "EditStaleTime_Text=") +
                row.stored + "\r\n");
    window = std::make_unique<TFMain>();
    window->show();
    EXPECT_DOUBLE_EQ(window->StaleAfter().count(), row.applied);
    EXPECT_EQ(dialogs.Messages(),
              row.dialog[0] ? std::vector<std::string>{row.dialog} : std::vector<std::string>{});
    EXPECT_TRUE(window->Session().UdpListening());
    window->close();
    EXPECT_NE(ReadConfig()->find(std::string("\r\nEditStaleTime_Text=") + row.stored + "\r\n"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Values, StaleTimeSetting,
    ::testing::Values(
        StaleTimeRow{"Seconds", "2.5", 2.5, ""}, StaleTimeRow{"Shortest", "0.1", 0.1, ""},
        StaleTimeRow{"NotANumber", "soon", 1.0, "\"soon\" is an invalid float."},
        StaleTimeRow{"Zero", "0", 1.0, "The stale time must be from 0.1 to 3600 seconds."},
        StaleTimeRow{"TooLong", "7200", 1.0, "The stale time must be from 0.1 to 3600 seconds."}),
    RowName());

TEST_F(SettingsWindowTest, AutoOpenStoredAsOneOpensAtStart) {
    WriteConfig("[Main]\r\nCBAutoOpen_Checked=1\r\nEditSerialName_Text=/dev/torvane-missing\r\n"
                "EditUDPIP_Text=127.0.0.1\r\n");
    window = std::make_unique<TFMain>();
    window->show();
    EXPECT_EQ(
        dialogs.Messages(),
        std::vector<std::string>{"Could not open device /dev/torvane-missing (no such device)."});
    EXPECT_FALSE(window->Session().UdpSocketCreated());
}

TEST_F(SettingsWindowTest, WindowStoredOffEveryScreenIsBroughtIntoView) {
    WriteConfig("[Main]\r\nFMain_Left=-30000\r\nFMain_Top=-30000\r\n");
    window = std::make_unique<TFMain>();
    window->show();
    EXPECT_TRUE(window->screen()->availableGeometry().intersects(window->frameGeometry()));
}

// Regression: these numbers gave a window of 20 x 23 pixels on the bottom edge of the screen,
// and it was saved so.
TEST_F(SettingsWindowTest, OutOfRangeGeometryGivesAUsableWindowOnTheScreen) {
    WriteConfig("[Main]\r\nFMain_Width=99999999999\r\nFMain_Height=-5\r\n"
                "FMain_Left=-2147483648\r\nFMain_Top=2147483647\r\nEditUDPIP_Text=127.0.0.1\r\n");
    window = std::make_unique<TFMain>();
    window->show();
    const QRect area = window->screen()->availableGeometry();
    EXPECT_GE(window->width(), 400);
    EXPECT_GE(window->height(), 300);
    const QRect frame = window->frameGeometry();
    const QRect titleBar(frame.topLeft(), QPoint(frame.right(), window->geometry().top() - 1));
    EXPECT_TRUE(area.contains(titleBar)) << "the title bar wholly on the screen";
    EXPECT_LE(window->width(), area.width());
    EXPECT_LE(window->height(), area.height());
    const QRect shown = window->geometry();
    window->close();

    const std::optional<std::string> saved = ReadConfig();
    ASSERT_TRUE(saved.has_value());
    for (const auto& [key, value] :
         {std::pair{"FMain_Width", shown.width()}, std::pair{"FMain_Height", shown.height()},
          std::pair{"FMain_Left", window->pos().x()}, std::pair{"FMain_Top", window->pos().y()}})
        EXPECT_NE(saved->find(std::string(key) + "=" + std::to_string(value) + "\r\n"),
                  std::string::npos)
            << key << " in " << *saved;
}

TEST_F(SettingsWindowTest, UnreadableFileIsReportedAndDesignValuesKept) {
    if (geteuid() == 0) {
        // Root reads any file; a folder in the file's place cannot be read by anyone.
        std::filesystem::create_directory("config.ini");
    } else {
        WriteConfig("[Main]\r\nEditSendRaw_Text=secret\r\n");
        std::filesystem::permissions("config.ini", std::filesystem::perms::none);
    }
    window = std::make_unique<TFMain>();
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"Unable to open file \"config.ini\"."});
    EXPECT_EQ(Ui().EditSendRaw->text(), QStringLiteral("R0000"));
    EXPECT_EQ(Ui().EditUDPIP->text(), QStringLiteral("192.168.1.79"));
}

struct FailedSaveRow {
    const char* name;
    bool quitRequest; // closed for a request to quit from the system, not by its close box
};

class FailedSaveTest : public WindowTest, public ::testing::WithParamInterface<FailedSaveRow> {};

// Regression: a save that failed was one line on standard error, which nobody saw. A quit the
// system asked for must not wait for anyone to answer a dialog, though.
TEST_P(FailedSaveTest, IsShownInTheDialogUnlessTheSystemAskedToQuit) {
    BuildAndShow();
    // The store refuses a file without write permission by itself, also for root.
    WriteConfig("[Main]\r\n");
    std::filesystem::permissions(kIniName, std::filesystem::perms::owner_read);
    const std::string message = "Unable to write file \"config.ini\": the file is read-only";

    ::testing::internal::CaptureStderr();
    if (GetParam().quitRequest)
        window->CloseOnQuitRequest();
    else
        window->close();
    const std::string printed = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(window->isVisible());
    if (GetParam().quitRequest) {
        EXPECT_TRUE(dialogs.texts.empty());
        EXPECT_EQ(printed, message + "\n");
    } else {
        EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{message + "."});
        EXPECT_EQ(printed, "");
    }
    window.reset();
    EXPECT_EQ(dialogs.texts.size(), GetParam().quitRequest ? 0u : 1u) << "saved once only";
}

INSTANTIATE_TEST_SUITE_P(Closes, FailedSaveTest,
                         ::testing::Values(FailedSaveRow{"CloseBox", false},
                                           FailedSaveRow{"QuitRequest", true}),
                         RowName());

TEST_F(SettingsWindowTest, SavedOnceWhenClosedAndNotAgainAtDestruction) {
    BuildAndShow();
    window->close();
    WriteConfig("[Main]\r\nEditSendRaw_Text=changed by hand\r\n");
    window.reset();
    EXPECT_EQ(ReadConfig(), "[Main]\r\nEditSendRaw_Text=changed by hand\r\n");
}

} // namespace window_settings_test
} // namespace torvane::testing
