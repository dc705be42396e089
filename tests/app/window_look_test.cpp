// The window's looks: the stored choice and its file, the palettes, the colours that carry
// meaning drawn legibly in either look, the list on the "Config" page that switches the whole
// program at once, and the "Channels" page's columns all in view at the design size.
#include "window_fixture.h"

#include "app/channel_table_model.h"
#include "app/channels_panel.h"
#include "app/legible_colour.h"
#include "app/look_control.h"
#include "app/looks.h"
#include "app/telemetry_plot.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <qcustomplot.h>

#include <cmath>
#include <optional>

namespace torvane::testing {
namespace window_look_test {

TEST(LookChoice, ReadsItsStoredWordsAndNothingElse) {
    struct Row {
        const char* text;
        std::optional<LookChoice> choice;
    };
    const Row rows[] = {
        {"system", LookChoice::System}, {"light", LookChoice::Light}, {"dark", LookChoice::Dark},
        {" Dark ", LookChoice::Dark},   {"DARK", LookChoice::Dark},   {"", std::nullopt},
        {"black", std::nullopt},        {"darker", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LookChoiceFrom(QString::fromLatin1(row.text)), row.choice) << row.text;
    for (const LookChoice choice : {LookChoice::System, LookChoice::Light, LookChoice::Dark})
        EXPECT_EQ(LookChoiceFrom(LookChoiceText(choice)), choice);
}

// The choice goes into its own section; what else the file holds stays as it was, and a value
// the console does not know follows the system.
TEST(LookStore, KeepsTheChoiceBesideWhatElseTheFileHolds) {
    const QString file = QStringLiteral("window.ini");
    EXPECT_EQ(StoredLook(file), LookChoice::System); // no file yet
    QFile existing(file);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("[Other]\r\nKey=kept\r\n");
    existing.close();
    EXPECT_EQ(StoreLook(file, LookChoice::Dark), QString());
    EXPECT_EQ(StoredLook(file), LookChoice::Dark);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(),
              QByteArray("[Other]\r\nKey=kept\r\n\r\n[Look]\r\nColours=dark\r\n"));
    existing.close();
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("[Look]\r\nColours=purple\r\n");
    existing.close();
    EXPECT_EQ(StoredLook(file), LookChoice::System);
    EXPECT_FALSE(
        StoreLook(QStringLiteral("no-such-folder/window.ini"), LookChoice::Light).isEmpty());
}

TEST(Looks, TheDarkOneIsDarkTheLightOneLightAndTheSystemsItsOwn) {
    EXPECT_TRUE(IsDark(DarkPalette()));
    EXPECT_FALSE(IsDark(LightPalette()));
    const QPalette system = DarkPalette();
    EXPECT_EQ(PaletteFor(LookChoice::System, system), system);
    EXPECT_EQ(PaletteFor(LookChoice::Light, system), LightPalette());
    // Text stands out from its background in both.
    for (const QPalette& palette : {LightPalette(), DarkPalette()}) {
        const int text = palette.color(QPalette::Text).lightness();
        const int base = palette.color(QPalette::Base).lightness();
        EXPECT_GE(std::abs(text - base), 180);
    }
}

// A colour chosen to read on white is kept on the light look and lifted, in the same hue, on
// the dark one, where the dark original would hardly show.
TEST(LegibleColour, LiftsOnlyOnTheDarkLook) {
    const QColor red(0xC0, 0x00, 0x00);
    EXPECT_EQ(Legible(red, LightPalette()), red);
    const QColor lifted = Legible(red, DarkPalette());
    EXPECT_EQ(lifted.hslHue(), red.hslHue());
    EXPECT_GT(lifted.lightness(), red.lightness() + 60);
    EXPECT_EQ(AlertColour(LightPalette()), red);
    EXPECT_EQ(AlertColour(DarkPalette()), lifted);
}

class LookWindowTest : public WindowTest {
protected:
    void TearDown() override {
        ApplyLook(LookChoice::System); // the next test starts in the system's look
        WindowTest::TearDown();
    }
    QComboBox& List() { return *window->findChild<QComboBox*>(QStringLiteral("CBLook")); }
};

// Chosen on the "Config" page, a look applies to the whole program at once, the plot with it,
// and is kept for the next start; back to the system's, the system's palette returns.
TEST_F(LookWindowTest, TheListSwitchesTheWholeProgramAndKeepsTheChoice) {
    const QPalette system = QApplication::palette();
    BuildAndShow();
    ASSERT_NE(window->findChild<QComboBox*>(QStringLiteral("CBLook")), nullptr);
    EXPECT_EQ(List().currentIndex(), static_cast<int>(LookChoice::System));
    List().setCurrentIndex(static_cast<int>(LookChoice::Dark));
    EXPECT_TRUE(IsDark(QApplication::palette()));
    QCoreApplication::processEvents(); // the change reaches the widgets as an event
    EXPECT_TRUE(IsDark(Ui().EditM0Speed->palette()));
    EXPECT_EQ(Ui().PlotTelemetry->Plot().axisRect()->backgroundBrush().color(),
              DarkPalette().color(QPalette::Base));
    EXPECT_EQ(StoredLook(QStringLiteral("window.ini")), LookChoice::Dark);

    List().setCurrentIndex(static_cast<int>(LookChoice::System));
    EXPECT_EQ(QApplication::palette(), system);
    EXPECT_EQ(StoredLook(QStringLiteral("window.ini")), LookChoice::System);
}

TEST_F(LookWindowTest, AStoredLookAppliesAtTheStart) {
    ASSERT_EQ(StoreLook(QStringLiteral("window.ini"), LookChoice::Dark), QString());
    BuildAndShow();
    EXPECT_EQ(List().currentIndex(), static_cast<int>(LookChoice::Dark));
    EXPECT_TRUE(IsDark(QApplication::palette()));
}

// At the design size, with the battery's long scale among the rows, every column of the
// "Channels" page is in view, High included, and no name or value is cut.
TEST_F(LookWindowTest, EveryChannelColumnIsInViewAtTheDesignSize) {
    BuildAndShow();
    SendToConsole("V00000C6EM000005DCN000005DCT00000113I00000078P0000A9F3");
    ASSERT_TRUE(WaitForDatagrams(1));
    Ui().PageControl->setCurrentWidget(&window->Channels().Page());
    auto* table = window->findChild<QTableView*>(QStringLiteral("ChannelTable"));
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return table->model()->rowCount() == 6; }));
    QTest::qWait(100); // the columns fit once the page is laid out
    const QHeaderView& header = *table->horizontalHeader();
    EXPECT_LE(header.length(), table->viewport()->width());
    const int high = header.sectionViewportPosition(ChannelTableModel::High);
    EXPECT_LT(high + table->fontMetrics().horizontalAdvance(QStringLiteral("High")),
              table->viewport()->width());
    for (int row = 0; row < table->model()->rowCount(); ++row)
        for (const int column : {ChannelTableModel::Name, ChannelTableModel::Value}) {
            const QString text = table->model()->index(row, column).data().toString();
            EXPECT_LE(table->fontMetrics().horizontalAdvance(text), header.sectionSize(column))
                << text.toStdString();
        }
}

} // namespace window_look_test
} // namespace torvane::testing
