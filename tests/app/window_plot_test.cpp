// The Data page's plot in the window: fed by the window's frame handler from both links, set
// up by the "Config" page, and no obstacle to Escape.
#include "window_fixture.h"

#include "app/telemetry_plot.h"
#include "test_support/serial_pty.h"

#include <QTest>
#include <qcustomplot.h>

namespace torvane::testing {
namespace window_plot_test {

// Frames go in as text through a pseudo-terminal or the UDP console, and the results are read back
// from the plot's history, its graph or its geometry. Delivery runs through the event loop, so a
// test waits with WaitUntil for a visible effect before checking values. The window has to be
// built and shown first, because Plot() dereferences a widget that belongs to its form. Redraw()
// is called directly where a test needs the drawn state, rather than waiting for a refresh.
class WindowPlotTest : public WindowTest {
protected:
    TelemetryPlot& Plot() { return *Ui().PlotTelemetry; }

    PseudoTerminal pty;
};

TEST_F(WindowPlotTest, FramesFromBothLinksLandInOneSeries) {
    BuildAndShow();
    Ui().EditSerialName->setText(pty.Path());
    Ui().BOpenSerial->click();
    ASSERT_TRUE(window->Session().SerialOpen());
    window->Session().DropFramesUnderWay();

    ASSERT_TRUE(pty.WriteAll("M00000005\r\n"));
    // The two links have no order between them. Waiting for the serial frame before sending the
    // UDP one is what makes 5 the first sample and 7 the second.
    ASSERT_TRUE(WaitUntil([&] { return window->FramesHandled() >= 1; }));
    SendToConsole("M00000007");
    ASSERT_TRUE(WaitUntil([&] { return window->FramesHandled() >= 2; }));

    const SampleSeries* motor = Plot().History().Series('M');
    ASSERT_NE(motor, nullptr);
    ASSERT_EQ(motor->Size(), 2u);
    EXPECT_EQ(motor->At(0).value, 5);
    EXPECT_EQ(motor->At(1).value, 7);
    EXPECT_EQ(Plot().History().Channels(), std::vector<char>{'M'});
}

TEST_F(WindowPlotTest, OtherChannelsAreKeptHiddenAndTheSessionClockIsNow) {
    BuildAndShow();
    // One datagram carries three frames, each a channel letter and eight hex digits: V is 0x400 =
    // 1024, g is 0x2A = 42 and M is 1.
    SendToConsole("V00000400g0000002AM00000001");
    ASSERT_TRUE(WaitUntil([&] { return Plot().HasSeries('g'); }));
    EXPECT_FALSE(Plot().SeriesShown('g'));
    EXPECT_TRUE(Plot().SeriesShown('V'));
    // Taken before the redraw, so a view that ends at the session's present cannot end earlier
    // than this. Equality is allowed because both sides are whole microseconds.
    const TrafficTime before = window->Session().Now();
    Plot().Redraw();
    const auto viewEnd = std::chrono::microseconds(Plot().ViewTo());
    EXPECT_GE(viewEnd,
              std::chrono::duration_cast<std::chrono::microseconds>(before.time_since_epoch()));
}

// "Set" on the Config page gives the plot the readout's conversion and the threshold line.
TEST_F(WindowPlotTest, ConfigSetConvertsVoltsAndDrawsTheThreshold) {
    BuildAndShow();
    Ui().EditBatVoltageConv->setText(QStringLiteral("0.01"));
    Ui().EditBatVoltageTresh->setText(QStringLiteral("11.5"));
    Ui().BConfigSet->click();
    // 0x4D2 is 1234, and the factor 0.01 set above makes it 12.34 in the graph.
    SendToConsole("V000004D2");
    ASSERT_TRUE(WaitUntil([&] { return Plot().HasSeries('V'); }));
    Plot().Redraw();
    const auto data = Plot().Graph('V')->data();
    ASSERT_FALSE(data->isEmpty());
    // The last sample sits one before constEnd(), which exists only because the data was just
    // asserted not to be empty.
    EXPECT_DOUBLE_EQ((data->constEnd() - 1)->value, 12.34);
    auto* line = qobject_cast<QCPItemStraightLine*>(Plot().Plot().item(0));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->visible());
    EXPECT_DOUBLE_EQ(line->point1->value(), 11.5);
}

TEST_F(WindowPlotTest, EscapeWithThePlotFocusedSendsStop) {
    BuildAndShow();
    Ui().PageControl->setCurrentWidget(Ui().TabData);
    // Focus goes to the plot and then to its span control, since either could take the key for
    // itself. Each press has to produce its own Stop datagram.
    for (QWidget* focused : {static_cast<QWidget*>(&Plot().Plot()),
                             Plot().findChild<QWidget*>(QStringLiteral("PlotSpan"))}) {
        SCOPED_TRACE(focused->objectName().toStdString());
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Escape);
        EXPECT_EQ(robot.Next().data(), QByteArray("S00FF0000S01FF0000"));
    }
}

TEST_F(WindowPlotTest, PlotFillsTheDataPageBelowTheReadoutsAndGrowsWithTheWindow) {
    BuildAndShow();
    // A copy, so the wait below can tell the new geometry from the old.
    const QRect plot = Plot().geometry();
    EXPECT_GT(plot.top(), Ui().EditM1Speed->geometry().bottom());
    EXPECT_GT(plot.top(), Ui().LabelGamepad->geometry().bottom());
    EXPECT_LE(plot.bottom(), Ui().TabData->height());
    window->resize(window->width() + 120, window->height() + 80);
    ASSERT_TRUE(WaitUntil([&] { return Plot().geometry() != plot; }));
    // The top left corner stays put while the right and bottom edges move by the full 120 and 80,
    // so the plot takes all the added room.
    EXPECT_EQ(Plot().geometry(), plot.adjusted(0, 0, 120, 80));
}

} // namespace window_plot_test
} // namespace torvane::testing
