// The window's layout: controls, start texts, places, resizing and focus order.
#include "window_fixture.h"

#include "app/lamp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QWindow>

#include <span>

namespace torvane::testing {
namespace window_layout_test {

// One expected control. It is looked up by object name, and its geometry is relative to its parent
// widget, so a control on a tab page is placed within that page and not within the window.
struct ControlRow {
    const char* name;
    // An empty string is not the same as nullptr: it demands that the control starts out empty, as
    // the battery and speed readouts do.
    const char* text; // caption or start text; nullptr for controls without one
    // For labels and check boxes only the top-left corner is compared; their width and height here
    // are not.
    QRect geometry;
};

const ControlRow kTopArea[] = {
    {"Label1", "Serial Port:", {4, 8, 60, 15}},
    {"EditSerialName", "\\\\.\\COM10", {88, 6, 136, 21}},
    {"ShapeSerialState", nullptr, {228, 5, 24, 24}},
    {"BOpenSerial", "Open", {260, 4, 60, 25}},
    {"Label7", "UDP Listen Port:", {336, 8, 91, 15}},
    {"EditUDPPort", "9632", {440, 5, 80, 21}},
    {"ShapeUDPState", nullptr, {544, 5, 24, 24}},
    {"BSendRaw", "Send Raw", {4, 27, 75, 25}},
    {"EditSendRaw", "R0000", {88, 30, 136, 21}},
    {"BCloseSerial", "Close", {260, 28, 60, 25}},
    {"Label10", "UDP Send IP:", {336, 31, 75, 15}},
    {"EditUDPIP", "192.168.1.79", {440, 28, 80, 21}},
    {"CBAutoOpen", "Auto", {260, 52, 44, 19}},
    {"Label11", "UDP Send Port:", {336, 55, 86, 15}},
    {"EditUDPSendPort", "4210", {440, 52, 80, 21}},
    {"Label9", "Channel Value:", {4, 64, 83, 15}},
    {"EditSendChannel", "M", {88, 60, 24, 21}},
    {"EditSendValue", "12", {116, 60, 108, 21}},
    {"BSerialSend", "Send Serial", {4, 84, 80, 25}},
    {"BUDPSend", "Send UDP", {88, 84, 75, 25}},
    {"PageControl", nullptr, {1, 128, 728, 360}},
};

// The controls of all three tab pages in one list. Rows of different pages may overlap, since each
// page counts from its own corner. The log and the plot end at the same height: 24 + 303 and 112 +
// 215 both give 327.
const ControlRow kPages[] = {
    {"CBRawDebug", "Raw Debug", {0, 0, 85, 19}},
    {"CBLogTime", "Time", {380, 2, 50, 19}},
    {"CBLogLink", "Link", {436, 2, 50, 19}},
    {"CBLogSent", "Sent", {492, 2, 50, 19}},
    {"MemoDebug", nullptr, {0, 24, 722, 303}},
    {"Label2", "Battery Voltage Factor:", {8, 16, 120, 15}},
    {"EditBatVoltageConv", "0.003902912621359", {136, 12, 80, 21}},
    {"BConfigSet", "Set", {634, 12, 75, 25}},
    {"Label8", "Battery Voltage Tresh:", {8, 40, 118, 15}},
    {"EditBatVoltageTresh", "10.0", {136, 36, 80, 21}},
    {"BAbout", "About…", {634, 44, 75, 25}},
    {"Label3", "Battery Voltage (raw):", {4, 20, 114, 15}},
    {"EditBatVoltageRaw", "", {140, 16, 80, 21}},
    {"Label4", "Battery Voltage (Volts):", {4, 44, 120, 15}},
    {"EditBatVoltage", "", {140, 40, 80, 21}},
    {"Label5", "M0:", {4, 68, 19, 15}},
    {"EditM0Speed", "", {140, 64, 80, 21}},
    {"Label6", "M1:", {4, 92, 19, 15}},
    {"EditM1Speed", "", {140, 88, 80, 21}},
    {"ShapeComBlink", nullptr, {228, 16, 24, 24}},
    {"CBComBlinkMute", "Mute", {264, 18, 46, 19}},
    {"Label12", "Set M0:", {336, 20, 40, 15}},
    {"EditM0SetAcc", "100", {408, 16, 48, 21}},
    {"EditM0SetSpeed", "1500", {472, 16, 80, 21}},
    {"Label13", "Set M1:", {336, 44, 40, 15}},
    {"EditM1SetAcc", "100", {408, 40, 48, 21}},
    {"EditM1SetSpeed", "1500", {472, 40, 80, 21}},
    {"BGo", "Go", {568, 12, 47, 25}},
    {"BStop", "Stop", {628, 12, 47, 25}},
    {"PlotTelemetry", nullptr, {4, 112, 714, 215}},
};

// Tries the widget's type in turn; push buttons and check boxes both answer as QAbstractButton.
QString TextOf(QWidget* widget) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    // Any other type yields an empty string, so a row that gives such a control a non-empty text
    // fails instead of passing unnoticed.
    return {};
}

class LayoutTest : public WindowTest {
protected:
    // Creates the window without Build(), which would overwrite the UDP address and both ports
    // with test values, and these tests check the start texts. The window stays hidden until a
    // test shows it.
    void SetUp() override { window = std::make_unique<TFMain>(); }
    // Searches all descendants, hidden pages included, and returns nullptr for an unknown name, so
    // callers check before they use the result.
    QWidget* Find(const char* name) {
        return window->findChild<QWidget*>(QString::fromLatin1(name));
    }
};

TEST_F(LayoutTest, ControlsHaveTheirStartTextsAndPlaces) {
    window->show();
    // The tables differ in length, so spans give both the one type that the loop needs.
    for (const auto& rows :
         {std::span<const ControlRow>(kTopArea), std::span<const ControlRow>(kPages)}) {
        for (const ControlRow& row : rows) {
            SCOPED_TRACE(row.name);
            QWidget* widget = Find(row.name);
            // Ends the whole test at the first missing control, because the checks below
            // dereference it.
            ASSERT_NE(widget, nullptr);
            // Captions size themselves to the font in use; everything else is placed exactly.
            if (qobject_cast<QLabel*>(widget) || qobject_cast<QCheckBox*>(widget)) {
                EXPECT_EQ(widget->pos(), row.geometry.topLeft());
                EXPECT_EQ(widget->size(), widget->sizeHint());
            } else if (widget == window->Controls().EditBatVoltageConv) {
                // Widened to show its whole text, which the designed width cuts.
                EXPECT_EQ(widget->pos(), row.geometry.topLeft());
                EXPECT_EQ(widget->height(), row.geometry.height());
                // Strictly wider than the designed 80 pixels: a field left at its designed width
                // fails here.
                EXPECT_GT(widget->width(), row.geometry.width());
                const auto* field = qobject_cast<QLineEdit*>(widget);
                // Measured in the field's own font and from its current text, so the check holds
                // whatever font is in use.
                EXPECT_GE(widget->width(),
                          field->fontMetrics().horizontalAdvance(field->text()) + 8);
            } else {
                EXPECT_EQ(widget->geometry(), row.geometry);
            }
            if (row.text) {
                EXPECT_EQ(TextOf(widget).toStdString(), row.text);
            }
        }
    }
    // The log starts empty: its name is not traffic.
    EXPECT_EQ(window->Controls().MemoDebug->toPlainText(), QString());
}

TEST_F(LayoutTest, WindowStartsAsDesigned) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Torvane"));
    EXPECT_EQ(window->size(), QSize(729, 510));
    // Read before the window is shown, while the position is still the one it was built with and
    // no window manager has had a chance to move it.
    EXPECT_EQ(window->pos(), QPoint(497, 137));
    EXPECT_EQ(window->font().family(), QStringLiteral("Sans"));
    // QFont gives -1 here when the size was set in points, so this also checks that the font is
    // sized in pixels.
    EXPECT_EQ(window->font().pixelSize(), 12);

    auto& ui = window->Controls();
    // The third tab, "Data", is the one in front at the start, not the first.
    EXPECT_EQ(ui.PageControl->currentWidget(), ui.TabData);
    EXPECT_EQ(ui.PageControl->tabText(0), QStringLiteral("Debug"));
    EXPECT_EQ(ui.PageControl->tabText(1), QStringLiteral("Config"));
    EXPECT_EQ(ui.PageControl->tabText(2), QStringLiteral("Data"));
    for (Lamp* lamp : {ui.ShapeSerialState, ui.ShapeUDPState, ui.ShapeComBlink})
        EXPECT_EQ(lamp->BrushColor(), clWhite) << lamp->objectName().toStdString();
    for (QAbstractButton* box : {static_cast<QAbstractButton*>(ui.CBAutoOpen),
                                 static_cast<QAbstractButton*>(ui.CBRawDebug),
                                 static_cast<QAbstractButton*>(ui.CBComBlinkMute)})
        EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(ui.StatusBar->isSizeGripEnabled());
    EXPECT_EQ(ui.StatusBar->currentMessage(), QString());
    window->show();
    // Checked only after show(), when the layout has placed the bar: 510 - 23 = 487, across the
    // full width of 729.
    EXPECT_EQ(ui.StatusBar->geometry(), QRect(0, 487, 729, 23));
}

// The icon's six images are decoded once the first frame is drawn, which does not show them;
// from then on the window, the window system and every dialog have the program's icon.
TEST_F(LayoutTest, WindowTakesTheProgramIconOnceDrawn) {
    // A window without an icon of its own reports the application's. One left over from an earlier
    // test in the same process would end the wait below at once.
    QApplication::setWindowIcon(QIcon()); // as a program starts: none yet
    window->show();
    ASSERT_TRUE(WaitUntil([&] { return !window->windowIcon().isNull(); }));
    EXPECT_EQ(window->windowIcon().availableSizes().size(), 6);
    // The native window handle can be null, and the next line dereferences it.
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->icon().availableSizes().size(), 6);
    EXPECT_EQ(QApplication::windowIcon().availableSizes().size(), 6);
}

TEST_F(LayoutTest, ResizingFollowsTheAnchors) {
    window->show();
    auto& ui = window->Controls();
    // The log's page is brought to the front first, so that the log has been laid out before its
    // geometry is taken as the starting point.
    ui.PageControl->setCurrentWidget(ui.TabDebug);
    ASSERT_TRUE(WaitUntil([&] { return ui.MemoDebug->isVisible(); }));
    const QRect page = ui.PageControl->geometry();
    const QRect memo = ui.MemoDebug->geometry();
    const QRect set = ui.BConfigSet->geometry();
    const QRect about = ui.BAbout->geometry();
    const QRect open = ui.BOpenSerial->geometry();

    window->resize(window->width() + 100, window->height() + 100);
    // Brings the two "Config" buttons' page to the front, so that they are laid out at the new
    // size before they are compared.
    ui.PageControl->setCurrentWidget(ui.TabConfig);
    ASSERT_TRUE(WaitUntil([&] { return ui.PageControl->geometry() != page; }));
    // Lets layout events still in the queue run, since the wait above ends as soon as the page
    // control alone has changed.
    QCoreApplication::processEvents();

    // Only the right and bottom edges move: 728 × 360 becomes 828 × 460 with the same top-left
    // corner.
    EXPECT_EQ(ui.PageControl->geometry(), page.adjusted(0, 0, 100, 100));
    EXPECT_EQ(ui.MemoDebug->geometry(), memo.adjusted(0, 0, 100, 100)); // the log fills the page
    // Moves with the right edge and keeps its size and height on the page: x goes from 634 to 734.
    EXPECT_EQ(ui.BConfigSet->geometry(), set.translated(100, 0));
    EXPECT_EQ(ui.BAbout->geometry(), about.translated(100, 0));
    EXPECT_EQ(ui.BOpenSerial->geometry(), open);
    // The bar stays at the bottom: 510 + 100 - 23 = 587, and 729 + 100 = 829 wide.
    EXPECT_EQ(ui.StatusBar->geometry(), QRect(0, 587, 829, 23));
}

// However small the operator makes the window, Go, Stop and Drive stay whole on the "Data"
// page, and the plot keeps room enough to read.
TEST_F(LayoutTest, GoStopAndDriveStayInReachAtTheSmallestSize) {
    constexpr int kSmallestPlotHeight = 120;
    window->show();
    auto& ui = window->Controls();
    // Asks for far less than the window allows; Qt holds the size at the minimum, which the check
    // below confirms.
    window->resize(1, 1);
    ASSERT_TRUE(WaitUntil([&] { return window->size() != QSize(729, 510); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), window->minimumSize());
    for (QWidget* button : {static_cast<QWidget*>(ui.BGo), static_cast<QWidget*>(ui.BStop),
                            static_cast<QWidget*>(ui.BDrive)}) {
        SCOPED_TRACE(button->objectName().toStdString());
        ASSERT_TRUE(button->isVisible());
        // Translates the button's corner from its own coordinates into the window's, as its
        // geometry is relative to its parent.
        const QRect inWindow(button->mapTo(window.get(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(window->rect().contains(inWindow));
        // Lying within the window is not enough, as a page could still clip the button or another
        // widget cover it; the visible region must be the button's full rectangle.
        EXPECT_EQ(button->visibleRegion(), QRegion(button->rect()));
    }
    EXPECT_GE(ui.PlotTelemetry->height(), kSmallestPlotHeight);
    EXPECT_TRUE(ui.TabData->rect().contains(ui.PlotTelemetry->geometry()));
}

TEST_F(LayoutTest, FocusFollowsTheTabOrder) {
    window->show();
    window->activateWindow();
    // The "Data" page is in front, so its controls appear here, while those of the other two pages
    // are hidden and skipped.
    const char* order[] = {
        "EditSerialName",  "BOpenSerial",       "BCloseSerial",   "EditSendRaw", "BSendRaw",
        "PageControl",     "EditBatVoltageRaw", "EditBatVoltage", "EditM0Speed", "CBComBlinkMute",
        "EditM1Speed",     "EditM0SetSpeed",    "EditM1SetSpeed", "BGo",         "BStop",
        "BDrive",          "EditM0SetAcc",      "EditM1SetAcc",   "PlotSpan",    "PlotPause",
        "PlotClockTime",   "PlotSaveImage",     "PlotExportCsv",  "CBAutoOpen",  "EditUDPPort",
        "EditSendChannel", "EditSendValue",     "BSerialSend",    "BUDPSend",    "EditUDPIP",
        "EditUDPSendPort"};
    // Starts at the first name and follows the focus chain directly, without key presses.
    QWidget* widget = Find(order[0]);
    for (const char* name : order) {
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->objectName().toStdString(), name);
        // The page control's tab bar takes the focus on its behalf.
        do
            widget = widget->nextInFocusChain();
        // Steps at least once, then passes over whatever is hidden, disabled or not reachable by
        // Tab, and over direct children of the page control, such as its tab bar. The page control
        // itself has another parent and stays in the sequence.
        while (widget && (!(widget->isVisible() && widget->isEnabled() &&
                            (widget->focusPolicy() & Qt::TabFocus)) ||
                          widget->parentWidget() == window->Controls().PageControl));
    }
    // The chain is a ring, so after the last name it must come back to the first; an extra control
    // at the end would show up here.
    EXPECT_EQ(widget->objectName().toStdString(), "EditSerialName");
}

TEST_F(LayoutTest, NoButtonIsTheDefault) {
    // Finds push buttons on hidden pages too, so the window need not be shown.
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
        // A separate property from the one above: in a dialog, an auto-default button becomes the
        // default once it has the focus.
        EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
    }
}

} // namespace window_layout_test
} // namespace torvane::testing
