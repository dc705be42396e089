// Restoring the window's settings from config.ini: what each stored text does to its control,
// and a file that cannot be read.
#include "app/ini_prop_storage.h"
#include "settings_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>

namespace torvane {
namespace settings_restore_test {

using testing::DesignState;
using testing::FakeMainWindow;
using testing::Observe;
using testing::PrintTo;
using testing::RowName;
using testing::WindowState;
using testing::With;
using testing::WriteConfig;

// The property list is set first because it decides which keys are applied: one outside it, such
// as EditM0SetAcc_Text in the table below, changes nothing. The storage object ends with the call,
// so the tests read the results from the window.
void Restore(FakeMainWindow& window) {
    IniPropStorage store(&window);
    store.SetSessionProperties(kSessionProperties);
    store.RestoreSettings();
}

// --- Whole files: every control compared with what the file asks for ---------------------

struct RestoreRow {
    std::string name;
    std::optional<std::string> file; // nullopt: there is no config.ini
    WindowState changes;             // what differs from the design values afterwards
};

class SettingsRestore : public ::testing::TestWithParam<RestoreRow> {};

// The full observed state is compared, not just the controls a row names, so a key that reached
// the wrong control would fail the row. The row without a file needs a current folder that holds
// no config.ini when the test starts.
TEST_P(SettingsRestore, AppliesTheStoredValues) {
    if (GetParam().file)
        WriteConfig(*GetParam().file);
    FakeMainWindow window;
    Restore(window);
    EXPECT_EQ(Observe(window), With(DesignState(), GetParam().changes));
}

// An integer that cannot be read becomes 0 and does not fall back to the design value: abc sets
// Width to 0, not 729. A $ marks hexadecimal, so $100 gives 1 * 256 = 256, and a plus sign is
// accepted. An empty text is applied and clears its field, whereas an absent key leaves the
// control alone.
const RestoreRow kRestoreRows[] = {
    {"NoFileKeepsDesignValues", std::nullopt, {}},
    {"EmptyFileKeepsDesignValues", "", {}},
    {"PartialFileAppliesItsKeysOnly",
     "[Main]\r\nEditUDPPort_Text=9633\r\nFMain_Left=-8\r\n",
     {{"EditUDPPort", "9633"}, {"Left", "-8"}}},
    {"EveryKeyApplied",
     "[Main]\r\nCBAutoOpen_Checked=1\r\nCBComBlinkMute_Checked=1\r\nEditSerialName_Text=COM3\r\n"
     "FMain_Height=300\r\nFMain_Left=10\r\nPageControl_ActivePage=TabDebug\r\nFMain_Top=20\r\n"
     "FMain_Width=400\r\nEditBatVoltageConv_Text=0.5\r\nEditBatVoltageTresh_Text=9.5\r\n"
     "EditSendChannel_Text=V\r\nEditSendRaw_Text=R1\r\nEditSendValue_Text=7\r\n"
     "EditUDPIP_Text=10.0.0.2\r\nEditUDPPort_Text=1000\r\nEditUDPSendPort_Text=2000\r\n",
     {{"CBAutoOpen", "checked"},
      {"CBComBlinkMute", "checked"},
      {"EditSerialName", "COM3"},
      {"Height", "300"},
      {"Left", "10"},
      {"Page", "TabDebug"},
      {"Top", "20"},
      {"Width", "400"},
      {"EditBatVoltageConv", "0.5"},
      {"EditBatVoltageTresh", "9.5"},
      {"EditSendChannel", "V"},
      {"EditSendRaw", "R1"},
      {"EditSendValue", "7"},
      {"EditUDPIP", "10.0.0.2"},
      {"EditUDPPort", "1000"},
      {"EditUDPSendPort", "2000"}}},
    {"KeysInOtherLetterCase",
     "[main]\r\ncbautoopen_checked=1\r\nEDITUDPIP_TEXT=10.0.0.3\r\n",
     {{"CBAutoOpen", "checked"}, {"EditUDPIP", "10.0.0.3"}}},
    {"BadIntegerGivesZero", "[Main]\r\nFMain_Width=abc\r\n", {{"Width", "0"}}},
    {"IntegersReadAsParseIntOrDoes",
     "[Main]\r\nFMain_Height=$100\r\nFMain_Top=+7\r\n",
     {{"Height", "256"}, {"Top", "7"}}},
    // Bringing the window into view is a separate step.
    {"OffScreenPositionAppliedAsIs",
     "[Main]\r\nFMain_Left=5000\r\nFMain_Top=-3000\r\n",
     {{"Left", "5000"}, {"Top", "-3000"}}},
    {"BlanksAroundValueRemoved",
     "[Main]\r\nEditUDPPort_Text=  9633  \r\n",
     {{"EditUDPPort", "9633"}}},
    {"EmptyValueIsNotAMissingKey", "[Main]\r\nEditUDPIP_Text=\r\n", {{"EditUDPIP", ""}}},
    {"QuotesArePartOfTheText",
     "[Main]\r\nEditSendRaw_Text=\"R0001\"\r\n",
     {{"EditSendRaw", "\"R0001\""}}},
    {"TextMayHoldEquals", "[Main]\r\nEditSendRaw_Text=a=b\r\n", {{"EditSendRaw", "a=b"}}},
    {"Utf8Text",
     "[Main]\r\nEditSendRaw_Text=Gr\xC3\xBC\xC3\x9F\r\n",
     {{"EditSendRaw", "Gr\xC3\xBC\xC3\x9F"}}},
    {"ByteOrderMarkBeforeSection",
     "\xEF\xBB\xBF[Main]\r\nEditSendChannel_Text=N\r\n",
     {{"EditSendChannel", "N"}}},
    {"CrOnlyLineEnds",
     "[Main]\rEditSendChannel_Text=N\rFMain_Top=5\r",
     {{"EditSendChannel", "N"}, {"Top", "5"}}},
    {"LfOnlyLineEnds",
     "[Main]\nEditSendChannel_Text=N\nFMain_Top=5\n",
     {{"EditSendChannel", "N"}, {"Top", "5"}}},
    {"FirstOfTwoKeysWins",
     "[Main]\r\nEditSendChannel_Text=N\r\neditsendchannel_text=O\r\n",
     {{"EditSendChannel", "N"}}},
    {"CommentedKeyIgnored", "[Main]\r\n;EditSendChannel_Text=N\r\n", {}},
    {"OtherSectionIgnored", "[Other]\r\nEditSendChannel_Text=N\r\n", {}},
    {"UnlistedControlUntouched", "[Main]\r\nEditM0SetAcc_Text=5\r\n", {}},
};
INSTANTIATE_TEST_SUITE_P(Rows, SettingsRestore, ::testing::ValuesIn(kRestoreRows), RowName());

// --- Check boxes: the same result whatever state the box had before ------------------------

struct CheckBoxRow {
    std::string name;
    std::optional<std::string> line; // nullopt: no key in the file
    std::optional<bool> checked;     // nullopt: the box keeps its state
};

// The 8 rows with both earlier states make 16 tests. With a single earlier state, a restore that
// left the box alone could pass because the box already had the expected state.
class SettingsCheckBox : public ::testing::TestWithParam<std::tuple<CheckBoxRow, bool>> {};

TEST_P(SettingsCheckBox, FollowsTheStoredInteger) {
    const auto& [row, checkedBefore] = GetParam();
    // A row without a line still writes [Main] and a blank line, so the file and the section exist
    // and just the key is absent.
    WriteConfig("[Main]\r\n" + row.line.value_or("") + "\r\n");
    FakeMainWindow window;
    window.autoOpen->setChecked(checkedBefore);
    Restore(window);
    EXPECT_EQ(window.autoOpen->isChecked(), row.checked.value_or(checkedBefore));
}

// An integer other than 0 checks the box, so 2, -1 and $1 all do. Text that is no integer counts
// as 0, which is why True clears the box, and an empty value does the same.
const CheckBoxRow kCheckBoxRows[] = {
    {"OneChecks", "CBAutoOpen_Checked=1", true},
    {"ZeroClears", "CBAutoOpen_Checked=0", false},
    {"TrueIsNoIntegerSoClears", "CBAutoOpen_Checked=True", false},
    {"EmptyValueClears", "CBAutoOpen_Checked=", false},
    {"OtherNumbersCheck", "CBAutoOpen_Checked=2", true},
    {"MinusOneChecks", "CBAutoOpen_Checked=-1", true},
    {"HexOneChecks", "CBAutoOpen_Checked=$1", true},
    {"MissingKeyKeepsState", std::nullopt, std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Rows, SettingsCheckBox,
                         ::testing::Combine(::testing::ValuesIn(kCheckBoxRows), ::testing::Bool()),
                         [](const auto& test) {
                             // GoogleTest needs a distinct name for each test of a suite. The row
                             // name alone would occur twice, once per earlier state.
                             return std::get<0>(test.param).name +
                                    (std::get<1>(test.param) ? "_WasChecked" : "_WasClear");
                         });

// --- The active page ------------------------------------------------------------------------

struct PageRow {
    std::string name;
    std::optional<std::string> value; // nullopt: no key in the file
    std::optional<std::string> page;  // "(none)": no page selected; nullopt: page unchanged
};

class SettingsActivePage : public ::testing::TestWithParam<std::tuple<PageRow, const char*>> {};

TEST_P(SettingsActivePage, SelectsTheStoredPage) {
    const auto& [row, pageBefore] = GetParam();
    // A row without a value writes no config.ini, so its page is kept because there is no file at
    // all. An empty value does write the key, with nothing after the equals sign.
    if (row.value)
        WriteConfig("[Main]\r\nPageControl_ActivePage=" + *row.value + "\r\n");
    FakeMainWindow window;
    // findChild looks the page up by its object name, so the strings in the Values list below must
    // match the names of real pages.
    window.pageControl->setCurrentWidget(window.pageControl->findChild<QWidget*>(pageBefore));
    Restore(window);
    EXPECT_EQ(Observe(window).at("Page"), row.page.value_or(pageBefore));
}

// A name that is no page clears the selection, while an empty value acts like a missing key,
// unlike in a text field, where it is applied. TabDebug is also one of the two starting pages, so
// one run selects the page that is already current.
const PageRow kPageRows[] = {
    {"NameInAnyCase", "tabconfig", "TabConfig"},
    {"BlanksAroundName", "  TABDEBUG  ", "TabDebug"},
    {"UnknownNameSelectsNone", "TabNone", "(none)"},
    {"NullSelectsNone", "(null)", "(none)"},
    {"NullInAnyCaseSelectsNone", "(NULL)", "(none)"},
    {"ComponentThatIsNoPageSelectsNone", "EditUDPIP", "(none)"},
    {"PageControlItselfSelectsNone", "PageControl", "(none)"},
    {"EmptyValueKeepsPage", "", std::nullopt},
    {"MissingKeyKeepsPage", std::nullopt, std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Rows, SettingsActivePage,
                         ::testing::Combine(::testing::ValuesIn(kPageRows),
                                            ::testing::Values("TabDebug", "TabData")),
                         [](const auto& test) {
                             return std::get<0>(test.param).name + "_From" +
                                    std::get<1>(test.param);
                         });

// --- A file that exists but cannot be read ---------------------------------------------------

TEST(SettingsRestoreFailure, UnreadableFileRaisesAndAppliesNothing) {
    // A folder cannot be read as a file, also not by root.
    std::filesystem::create_directory(testing::kIniName);
    FakeMainWindow window;
    // This differs from the design text 9632 and has blanks around it, so a reset to the design
    // value or a trim of the field would show in the comparison at the end.
    window.udpPort->setText("  9700 ");
    const WindowState before = Observe(window);
    try {
        Restore(window);
        // FAIL returns from the test, so the comparison below is reached after the expected error
        // was caught and not otherwise.
        FAIL() << "no error raised";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unable to open file \"config.ini\"");
    }
    EXPECT_EQ(Observe(window), before);
}

} // namespace settings_restore_test
} // namespace torvane
