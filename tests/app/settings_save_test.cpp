// Saving the window's settings: the exact bytes of config.ini, which items of the property
// list are stored, what an existing file keeps, and saves that fail.
#include "app/ini_prop_storage.h"
#include "settings_test_support.h"
#include "test_support/file_size_limit.h"

#include <QSaveFile>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace torvane {
namespace settings_save_test {

using testing::DesignLinesExcept;
using testing::DesignLinesWith;
using testing::FakeMainWindow;
using testing::kDesignConfigFile;
using testing::Observe;
using testing::PrintTo;
using testing::ReadConfig;
using testing::RowName;
using testing::WriteConfig;

namespace fs = std::filesystem;

// Saves through a storage object of its own, apart from the one that restored. The list and the
// opener are set before SaveSettings, which depends on both. With no opener given, an empty one is
// passed and the save makes its temporary file by itself.
SettingsSaveResult Save(FakeMainWindow& window, const QString& list = kSessionProperties,
                        IniPropStorage::TemporaryFileOpener openTemporaryFile = {}) {
    IniPropStorage store(&window);
    store.SetSessionProperties(list);
    store.SetTemporaryFileOpener(std::move(openTemporaryFile));
    return store.SaveSettings();
}

// The storage object is gone when this returns, yet a later Save must still know that no page was
// selected, or it would overwrite the stored TabNone with the page on screen. That knowledge has
// to outlive the object that did the restore.
void Restore(FakeMainWindow& window) {
    IniPropStorage store(&window);
    store.SetSessionProperties(kSessionProperties);
    store.RestoreSettings();
}

TEST(SettingsSave, FirstSaveWithoutFileWritesDesignValues) {
    FakeMainWindow window;
    ASSERT_TRUE(Save(window).Ok());
    EXPECT_EQ(ReadConfig(), kDesignConfigFile);
}

// --- Which items of the list are stored, and under which key -----------------------------

struct ListRow {
    std::string name;
    QString list;
    std::optional<std::string> expected; // the file a first save writes; nullopt: none
};

class SettingsPropertyList : public ::testing::TestWithParam<ListRow> {};

// There is no file beforehand, so the result holds nothing but what the list resolved to. Dropped
// items are not errors: the save has to report success even when nothing is left to store and no
// file appears.
TEST_P(SettingsPropertyList, FirstSaveStoresTheResolvedItems) {
    FakeMainWindow window;
    ASSERT_TRUE(Save(window, GetParam().list).Ok());
    EXPECT_EQ(ReadConfig(), GetParam().expected);
}

// The key is built from the declared names, not from the spelling in the list: fmain.Left gives
// FMain_Left. An item without a dot belongs to the window. Splitting at the first dot makes
// EditUDPIP.Text.More the property Text.More of EditUDPIP, which does not exist, so the item is
// dropped. Top follows the dropped items to show that the rest of the list is still handled. Top
// and fmain.top name the same property, so one line is written.
const ListRow kListRows[] = {
    {"ItemWithoutDotIsWindowProperty", "Height", "[Main]\r\nFMain_Height=510\r\n"},
    {"WindowFoundByNameInAnyCase", "fmain.Left", "[Main]\r\nFMain_Left=497\r\n"},
    {"ComponentNameInAnyCaseKeyAsDeclared", "cbautoopen.Checked",
     "[Main]\r\nCBAutoOpen_Checked=0\r\n"},
    {"PropertyNameInAnyCaseKeyAsDeclared", "EditUDPPort.TEXT",
     "[Main]\r\nEditUDPPort_Text=9632\r\n"},
    {"ControlsAroundPartsTrimmed", " \tEditUDPIP . Text\r\n",
     "[Main]\r\nEditUDPIP_Text=192.168.1.79\r\n"},
    {"EmptyItemsSkipped", ";;Width;;", "[Main]\r\nFMain_Width=729\r\n"},
    {"ListOrderKept", "Width;CBComBlinkMute.Checked;Left",
     "[Main]\r\nFMain_Width=729\r\nCBComBlinkMute_Checked=0\r\nFMain_Left=497\r\n"},
    {"ControlOnAPageFound", "EditBatVoltageTresh.Text",
     "[Main]\r\nEditBatVoltageTresh_Text=10.0\r\n"},
    {"GeometryOfAControl", "PageControl.Width;PageControl.Top",
     "[Main]\r\nPageControl_Width=728\r\nPageControl_Top=128\r\n"},
    {"UnknownComponentDropped", "EditNone.Text;Top", "[Main]\r\nFMain_Top=137\r\n"},
    {"PropertyTheComponentLacksDropped",
     "EditUDPIP.Checked;CBAutoOpen.Text;TabData.ActivePage;FMain.Caption;Top",
     "[Main]\r\nFMain_Top=137\r\n"},
    {"EmptyComponentOrPropertyDropped", ".Text;EditUDPIP.; . ;Top", "[Main]\r\nFMain_Top=137\r\n"},
    {"SplitAtFirstDot", "EditUDPIP.Text.More;Top", "[Main]\r\nFMain_Top=137\r\n"},
    {"RepeatedItemStoredOnce", "Top;fmain.top", "[Main]\r\nFMain_Top=137\r\n"},
    {"NothingToStoreCreatesNoFile", "EditNone.Text;;", std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Rows, SettingsPropertyList, ::testing::ValuesIn(kListRows), RowName());

// --- A save over an existing file, after the restore at start and the operator's edits ----

struct SaveRow {
    std::string name;
    std::string file;
    std::function<void(FakeMainWindow&)> operatorEdits;
    std::string expected;
};

class SettingsSaveOverFile : public ::testing::TestWithParam<SaveRow> {};

// Follows a run of the program: the file is read at start, the operator edits, and the window is
// saved. Without the restore, the save would replace the stored values with the design values.
TEST_P(SettingsSaveOverFile, KeepsWhatTheFileHolds) {
    const SaveRow& row = GetParam();
    WriteConfig(row.file);
    FakeMainWindow window;
    Restore(window);
    // Calling an empty std::function throws std::bad_function_call, and rows without edits hold
    // nullptr here.
    if (row.operatorEdits)
        row.operatorEdits(window);
    ASSERT_TRUE(Save(window).Ok());
    EXPECT_EQ(ReadConfig(), row.expected);
}

// Keys the file already has stay where they are, and the design lines for the keys it lacks follow
// them, still inside [Main] and ahead of a later section such as [Log]. Values are saved as the
// window holds them, so abc, restored as 0, is written back as 0. While no page is selected the
// page key is left out of the save, which is how the stored TabNone survives.
const SaveRow kSaveRows[] = {
    {"MissingKeysAppendedAfterExistingOnes",
     "[Main]\r\nFMain_Top=100\r\nEditUDPIP_Text=10.0.0.1\r\n", nullptr,
     "[Main]\r\nFMain_Top=100\r\nEditUDPIP_Text=10.0.0.1\r\n" +
         DesignLinesExcept({"FMain_Top", "EditUDPIP_Text"})},
    {"KeyLetterCaseKept", "[main]\r\ncbautoopen_checked=1\r\n", nullptr,
     "[main]\r\ncbautoopen_checked=1\r\n" + DesignLinesExcept({"CBAutoOpen_Checked"})},
    {"EditedValueReplacedInPlace", "[Main]\r\nEditUDPIP_Text=10.0.0.1\r\nFMain_Top=100\r\n",
     [](FakeMainWindow& w) { w.udpIp->setText("10.0.0.9"); },
     "[Main]\r\nEditUDPIP_Text=10.0.0.9\r\nFMain_Top=100\r\n" +
         DesignLinesExcept({"FMain_Top", "EditUDPIP_Text"})},
    {"NoSelectedPageLeavesStoredName", "[Main]\r\nPageControl_ActivePage=TabNone\r\n", nullptr,
     "[Main]\r\nPageControl_ActivePage=TabNone\r\n" +
         DesignLinesExcept({"PageControl_ActivePage"})},
    {"PageChosenAfterNoPageIsStored", "[Main]\r\nPageControl_ActivePage=(null)\r\n",
     [](FakeMainWindow& w) { w.pageControl->setCurrentWidget(w.tabDebug); },
     "[Main]\r\nPageControl_ActivePage=TabDebug\r\n" +
         DesignLinesExcept({"PageControl_ActivePage"})},
    // The page on screen after "no page" is already current, so no change signal tells of
    // the operator's click on its tab.
    {"ClickOnTheShownTabSelectsIt", "[Main]\r\nPageControl_ActivePage=TabNone\r\n",
     [](FakeMainWindow& w) {
         // The window is shown first so that the tab bar is visible and laid out before the click
         // position is taken from it.
         w.show();
         QTabBar* bar = w.pageControl->tabBar();
         // Tab numbers start at 0, so this clicks the third tab. It has to be TabData, the page
         // already on screen, for the row to test a click that changes no current page.
         QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
     },
     "[Main]\r\nPageControl_ActivePage=TabData\r\n" +
         DesignLinesExcept({"PageControl_ActivePage"})},
    {"BadIntegerWrittenBackAsZero", "[Main]\r\nFMain_Width=abc\r\n", nullptr,
     "[Main]\r\nFMain_Width=0\r\n" + DesignLinesExcept({"FMain_Width"})},
    {"BlanksAroundKeysAndValuesDropped", "[Main]\r\n  FMain_Top =  100  \r\n", nullptr,
     "[Main]\r\nFMain_Top=100\r\n" + DesignLinesExcept({"FMain_Top"})},
    {"FieldTextTrimmed", "", [](FakeMainWindow& w) { w.udpPort->setText(" \t9634  "); },
     "[Main]\r\n" + DesignLinesWith({{"EditUDPPort_Text", "9634"}})},
    {"EmptyFieldTextStillWritten", "[Main]\r\nEditUDPIP_Text=\r\n", nullptr,
     "[Main]\r\nEditUDPIP_Text=\r\n" + DesignLinesExcept({"EditUDPIP_Text"})},
    {"QuotedValueKept", "[Main]\r\nEditSendRaw_Text=\"R 1\"\r\n", nullptr,
     "[Main]\r\nEditSendRaw_Text=\"R 1\"\r\n" + DesignLinesExcept({"EditSendRaw_Text"})},
    {"Utf8TextKeptByteForByte", "[Main]\r\nEditSendRaw_Text=Gr\xC3\xBC\xC3\x9F\r\n", nullptr,
     "[Main]\r\nEditSendRaw_Text=Gr\xC3\xBC\xC3\x9F\r\n" + DesignLinesExcept({"EditSendRaw_Text"})},
    {"ByteOrderMarkKept", "\xEF\xBB\xBF[Main]\r\nFMain_Top=100\r\n", nullptr,
     "\xEF\xBB\xBF[Main]\r\nFMain_Top=100\r\n" + DesignLinesExcept({"FMain_Top"})},
    {"CommentsAndOtherSectionSurvive",
     "; kept by hand\r\n[Robot]\r\nName=Rover\r\n\r\n[Main]\r\n; window\r\nFMain_Top=100\r\n"
     "\r\n[Log]\r\nLevel=2\r\n",
     nullptr,
     "; kept by hand\r\n[Robot]\r\nName=Rover\r\n\r\n[Main]\r\n; window\r\nFMain_Top=100\r\n" +
         DesignLinesExcept({"FMain_Top"}) + "\r\n[Log]\r\nLevel=2\r\n"},
    {"MainSectionAppendedAtEndOfFile", "[Robot]\r\nName=Rover\r\n", nullptr,
     "[Robot]\r\nName=Rover\r\n\r\n[Main]\r\n" + DesignLinesWith({})},
    {"CrOnlyFileRewrittenWithCrLf", "[Main]\rFMain_Top=100\r", nullptr,
     "[Main]\r\nFMain_Top=100\r\n" + DesignLinesExcept({"FMain_Top"})},
    {"LfOnlyFileRewrittenWithCrLf", "[Main]\nFMain_Top=100\n", nullptr,
     "[Main]\r\nFMain_Top=100\r\n" + DesignLinesExcept({"FMain_Top"})},
};
INSTANTIATE_TEST_SUITE_P(Rows, SettingsSaveOverFile, ::testing::ValuesIn(kSaveRows), RowName());

// --- Saves that cannot write: the old file stays whole ------------------------------------

enum class Fault { ReadOnlyFile, DiskFull, FolderRemoved, FileIsFolder };

struct FailureRow {
    std::string name;
    Fault fault;
};

// Holds a fault in place for the duration of a save.
class InjectedFault {
public:
    // Expects config.ini to exist in the current folder, so the object has to be created after the
    // old file is written and right before the save.
    explicit InjectedFault(Fault fault) {
        switch (fault) {
        case Fault::ReadOnlyFile:
            fs::permissions(testing::kIniName,
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            break;
        case Fault::DiskFull:
            // Room for a line on standard error, not for the file.
            limit_.emplace(128);
            break;
        case Fault::FolderRemoved:
            // A folder can be removed just when it is empty, so the file goes first. The process
            // then stands in a folder that no longer exists, and fs::current_path() fails until
            // another one is entered.
            fs::remove(testing::kIniName);
            fs::remove(fs::current_path());
            break;
        case Fault::FileIsFolder:
            fs::remove(testing::kIniName);
            fs::create_directory(testing::kIniName);
            break;
        }
    }

private:
    // Filled for DiskFull alone. As a member it lasts as long as the fault object, past the end of
    // the constructor.
    std::optional<testing::FileSizeLimit> limit_;
};

class SettingsSaveFailure : public ::testing::TestWithParam<FailureRow> {};

TEST_P(SettingsSaveFailure, ReturnsTheErrorAndLeavesFolderAsItWas) {
    const std::string oldFile = "[Main]\r\nFMain_Top=100\r\n";
    WriteConfig(oldFile);
    // Taken while the folder still exists, because FolderRemoved makes a later fs::current_path()
    // fail.
    const fs::path folder = fs::current_path();
    FakeMainWindow window;

    ::testing::internal::CaptureStderr();
    SettingsSaveResult saved;
    {
        // The block ends the fault object's life right after the save. The result is declared
        // outside it so that the checks can still read it.
        InjectedFault fault(GetParam().fault);
        saved = Save(window);
    }
    const std::string printed = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(saved.Ok());
    EXPECT_TRUE(saved.error.startsWith("Unable to ")) << saved.error.toStdString();
    EXPECT_FALSE(saved.error.contains('\n')) << saved.error.toStdString();
    EXPECT_EQ(printed, "") << "the window decides where the error is shown";
    switch (GetParam().fault) {
    case Fault::ReadOnlyFile:
    case Fault::DiskFull: {
        EXPECT_EQ(ReadConfig(), oldFile);
        // A default-constructed directory_iterator marks the end, so this lists the whole folder.
        // One entry, config.ini, may remain.
        std::vector<fs::path> entries(fs::directory_iterator(folder), {});
        EXPECT_EQ(entries, std::vector<fs::path>{folder / testing::kIniName})
            << "a temporary file was left behind";
        break;
    }
    case Fault::FolderRemoved:
        EXPECT_FALSE(fs::exists(folder));
        break;
    case Fault::FileIsFolder:
        // For a folder, is_empty means that it has no entries, so nothing was written inside
        // config.ini.
        EXPECT_TRUE(fs::is_empty(testing::kIniName));
        break;
    }
}

const FailureRow kFailureRows[] = {
    // Renaming over a read-only file succeeds, so the store has to refuse by itself.
    {"ReadOnlyFile", Fault::ReadOnlyFile},
    // A short write must not be committed as if it were the whole file.
    {"DiskFull", Fault::DiskFull},
    {"FolderRemoved", Fault::FolderRemoved},
    {"FileIsFolder", Fault::FileIsFolder},
};
INSTANTIATE_TEST_SUITE_P(Rows, SettingsSaveFailure, ::testing::ValuesIn(kFailureRows), RowName());

// --- A folder where no temporary file can be made ------------------------------------------

// A temporary file that cannot be made, as in a folder without write access. Root, who runs the
// tests here, may create files in any folder, so the store's own step stands for the folder.
bool NoRoomForATemporaryFile(QSaveFile&) {
    // Returning false reports that the file could not be opened, and the QSaveFile is left
    // untouched. The store then rewrites an existing config.ini in place or, without one, returns
    // an error, as the two tests below show.
    return false;
}

// Regression: the settings were lost, with a line on standard error that nobody read.
TEST(SettingsSaveInAReadOnlyFolder, RewritesTheWritableFileInPlace) {
    WriteConfig("; kept by hand\r\n[Main]\r\nFMain_Top=100\r\nEditSendRaw_Text=" +
                std::string(300, 'x') + "\r\n");
    FakeMainWindow window;
    // Restoring first gives the window FMain_Top=100. Otherwise the save would store the design
    // value 137 over it.
    Restore(window);
    window.sendRaw->setText("R1");
    ASSERT_TRUE(Save(window, kSessionProperties, NoRoomForATemporaryFile).Ok());
    // Shorter than the file it overwrote: nothing of the old bytes is left at its end.
    EXPECT_EQ(ReadConfig(), "; kept by hand\r\n[Main]\r\nFMain_Top=100\r\nEditSendRaw_Text=R1\r\n" +
                                DesignLinesExcept({"FMain_Top", "EditSendRaw_Text"}));
    const fs::path folder = fs::current_path();
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(folder), {}),
              std::vector<fs::path>{folder / testing::kIniName});
}

TEST(SettingsSaveInAReadOnlyFolder, WithoutAFileReportsAndCreatesNone) {
    FakeMainWindow window;
    const SettingsSaveResult saved = Save(window, kSessionProperties, NoRoomForATemporaryFile);
    // The text after the colon is left open, so the check does not depend on the wording of the
    // reason.
    EXPECT_TRUE(saved.error.startsWith("Unable to write file \"config.ini\": "))
        << saved.error.toStdString();
    EXPECT_EQ(ReadConfig(), std::nullopt);
}

// --- Save, then restore into a new window ---------------------------------------------------

TEST(SettingsRoundTrip, NewWindowRestoresEverythingSaved) {
    // The texts below are set in a form that trimming leaves alone. A field with outer blanks
    // would be saved trimmed, and the two windows would differ at the end.
    FakeMainWindow before;
    before.autoOpen->setChecked(true);
    before.blinkMute->setChecked(true);
    before.serialName->setText("/dev/ttyUSB1");
    before.udpPort->setText("9700");
    // Puts quotes, an equals sign, a blank and UTF-8 bytes into one text. A stored line is split
    // at its first equals sign, so the one inside the text stays in the value.
    before.sendRaw->setText("\"R=1\" Gr\xC3\xBC\xC3\x9F");
    // An empty field has to come back empty, not with the design address.
    before.udpIp->setText("");
    before.udpSendPort->setText("4300");
    before.sendChannel->setText("N");
    before.sendValue->setText("-42");
    before.batVoltageConv->setText("0.004");
    before.batVoltageTresh->setText("11.5");
    before.pageControl->setCurrentWidget(before.tabConfig);
    before.move(-8, 20);
    before.resize(640, 400);
    ASSERT_TRUE(Save(before).Ok());

    // The second window starts from the design values, so the edited ones can reach it through
    // config.ini alone.
    FakeMainWindow after;
    Restore(after);
    EXPECT_EQ(Observe(after), Observe(before));
}

} // namespace settings_save_test
} // namespace torvane
