// The Data page's plot on its own, on a clock the test moves: which series show, the legend,
// pause, the span, the threshold line, the cursor readout, and the image and CSV files.
#include "app/telemetry_plot.h"
#include "test_support/event_wait.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace torvane {
namespace telemetry_plot_test {

using namespace std::chrono_literals;

constexpr double kVoltsPerCount = 0.01;

class TelemetryPlotTest : public ::testing::Test {
protected:
    TelemetryPlotTest() {
        plot.SetClock([this] { return now; });
        plot.SetVoltageConversion(kVoltsPerCount);
        plot.resize(700, 300);
        plot.show();
    }

    void Feed(char channel, std::int32_t value, Link link = Link::Udp) {
        plot.AddFrame({link, channel, value, 0, now});
    }

    // The points the plot hands to its graph of `channel`.
    std::vector<std::pair<double, double>> Points(char channel) {
        std::vector<std::pair<double, double>> points;
        const auto data = plot.Graph(channel)->data();
        for (auto at = data->constBegin(); at != data->constEnd(); ++at)
            points.emplace_back(at->key, at->value);
        return points;
    }

    QPoint LegendCentre(char channel) {
        plot.Plot().replot(QCustomPlot::rpImmediateRefresh);
        QCPAbstractLegendItem* item = plot.Plot().legend->itemWithPlottable(plot.Graph(channel));
        return item->rect().center();
    }

    TrafficTime now = TrafficTime{} + 1000h;
    TelemetryPlot plot;
};

TEST_F(TelemetryPlotTest, BatteryAndMotorsShowFromTheStartOtherChannelsWhenTicked) {
    for (int step = 0; step < 10; ++step) {
        Feed('V', 1200 - step);
        Feed('M', step);
        Feed('N', -step);
        Feed('g', 42);
        now += 100ms;
    }
    plot.Redraw();
    for (const char channel : {'V', 'M', 'N'}) {
        EXPECT_TRUE(plot.SeriesShown(channel)) << channel;
        EXPECT_EQ(Points(channel).size(), 10u) << channel;
    }
    EXPECT_FALSE(plot.SeriesShown('g'));
    EXPECT_TRUE(Points('g').empty());
    EXPECT_NE(plot.Graph('g')->name().indexOf(QStringLiteral("42")), -1);
    // Volts on the right axis, converted, the motors on the left; the last frame is 0.1 s
    // before now.
    EXPECT_EQ(plot.Graph('V')->valueAxis(), plot.Plot().yAxis2);
    EXPECT_EQ(plot.Graph('M')->valueAxis(), plot.Plot().yAxis);
    EXPECT_EQ(plot.Graph('N')->valueAxis(), plot.Plot().yAxis);
    EXPECT_DOUBLE_EQ(Points('V').back().second, 11.91);
    EXPECT_NEAR(Points('V').back().first, -0.1, 1e-9);

    plot.SetSeriesShown('g', true);
    plot.Redraw();
    EXPECT_EQ(Points('g').size(), 10u);
}

TEST_F(TelemetryPlotTest, GraphsHoldOnlyThinnedPoints) {
    // 60,000 frames over the minute shown: the graph gets a few points per pixel column.
    for (int step = 0; step < 60'000; ++step) {
        Feed('M', step % 1000);
        now += 1ms;
    }
    plot.Redraw();
    const auto columns = static_cast<std::size_t>(plot.Plot().axisRect()->width());
    EXPECT_LE(Points('M').size(), 4 * columns + 2);
    EXPECT_GT(Points('M').size(), columns);
    EXPECT_EQ(plot.History().Series('M')->Size(), 60'000u);
}

// The legend lists what is plotted and nothing else: a channel seen but not plotted takes no
// room from the axes, and clicking an entry hides its series and takes the entry away.
TEST_F(TelemetryPlotTest, TheLegendListsOnlyWhatIsPlotted) {
    Feed('M', 1);
    Feed('N', 2);
    Feed('z', 3);
    plot.Redraw();
    QCPLegend& legend = *plot.Plot().legend;
    EXPECT_EQ(legend.itemCount(), 2);
    EXPECT_EQ(legend.itemWithPlottable(plot.Graph('z')), nullptr);

    plot.SetSeriesShown('z', true);
    plot.Redraw();
    EXPECT_EQ(legend.itemCount(), 3);
    EXPECT_NE(legend.itemWithPlottable(plot.Graph('z')), nullptr);
}

TEST_F(TelemetryPlotTest, ClickingALegendEntryHidesItsSeriesAndTakesTheEntryAway) {
    Feed('M', 1);
    Feed('N', 2);
    plot.Redraw();
    QSignalSpy hidden(&plot, &TelemetryPlot::SeriesHidden);
    QTest::mouseClick(&plot.Plot(), Qt::LeftButton, {}, LegendCentre('M'));
    EXPECT_FALSE(plot.SeriesShown('M'));
    EXPECT_FALSE(plot.Graph('M')->visible());
    EXPECT_EQ(plot.Plot().legend->itemWithPlottable(plot.Graph('M')), nullptr);
    ASSERT_EQ(hidden.size(), 1);
    EXPECT_EQ(hidden[0][0].value<char>(), 'M');
    EXPECT_TRUE(plot.SeriesShown('N'));
}

TEST_F(TelemetryPlotTest, FramesAreKeptButNeverDrawnOneByOne) {
    const std::uint64_t before = plot.Redraws();
    for (int step = 0; step < 1000; ++step)
        Feed('M', step);
    EXPECT_EQ(plot.Redraws(), before);
    // The timer draws them, once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return plot.Redraws() > before; }, 2000));
    const std::uint64_t drawn = plot.Redraws();
    // With the clock standing still and nothing new, the timer draws nothing more.
    QTest::qWait(5 * static_cast<int>(TelemetryPlot::kRedrawInterval.count()));
    EXPECT_EQ(plot.Redraws(), drawn);
}

TEST_F(TelemetryPlotTest, PauseFreezesTheViewWhileFramesAreStillKept) {
    Feed('M', 1);
    plot.Redraw();
    const HistoryMicros frozen = plot.ViewTo();
    plot.findChild<QCheckBox*>(QStringLiteral("PlotPause"))->setChecked(true);
    EXPECT_TRUE(plot.Paused());
    now += 5s;
    Feed('M', 2);
    plot.Redraw();
    EXPECT_EQ(plot.ViewTo(), frozen);
    EXPECT_EQ(plot.History().Series('M')->Size(), 2u);
    EXPECT_DOUBLE_EQ(plot.Plot().xAxis->range().upper, 0);
    // The new frame lies beyond the frozen view's right edge.
    EXPECT_DOUBLE_EQ(Points('M').back().first, 5.0);

    plot.SetPaused(false);
    plot.Redraw();
    EXPECT_EQ(plot.ViewTo() - frozen, 5'000'000);
    EXPECT_DOUBLE_EQ(Points('M').back().first, 0.0);
}

TEST_F(TelemetryPlotTest, PausedPanningStaysOverTheHistory) {
    // Ten minutes of history, a minute shown.
    for (int step = 0; step <= 600; ++step) {
        Feed('M', step);
        now += 1s;
    }
    plot.Redraw();
    plot.SetPaused(true);
    const HistoryMicros first = plot.History().EarliestTime().value();
    QCPAxis& time = *plot.Plot().xAxis;
    // Dragged far into the past: the view stops at the first sample.
    time.setRange(time.range().lower - 3600, time.range().upper - 3600);
    EXPECT_EQ(plot.ViewFrom(), first);
    plot.Redraw();
    EXPECT_DOUBLE_EQ(Points('M').front().second, 0);
    // Zoomed out to two minutes around a point five minutes back.
    time.setRange(time.range().lower, time.range().lower + 120);
    EXPECT_EQ(plot.ViewTo() - plot.ViewFrom(), 120'000'000);
}

TEST_F(TelemetryPlotTest, SpanSetsTheTimeAxis) {
    Feed('V', 1000);
    auto* span = plot.findChild<QComboBox*>(QStringLiteral("PlotSpan"));
    EXPECT_EQ(plot.CurrentSpan(), TelemetryPlot::Span::OneMinute);
    const struct {
        int index;
        double seconds;
    } rows[] = {{0, 10}, {1, 60}, {2, 600}, {3, 3600}};
    for (const auto& row : rows) {
        span->setCurrentIndex(row.index);
        plot.Redraw();
        EXPECT_DOUBLE_EQ(plot.Plot().xAxis->range().size(), row.seconds);
        EXPECT_DOUBLE_EQ(plot.Plot().xAxis->range().upper, 0);
        EXPECT_EQ(plot.ViewTo() - plot.ViewFrom(), static_cast<HistoryMicros>(row.seconds * 1e6));
    }
}

// A steady battery with a few millivolts of noise is a flat line, not a band of spikes.
TEST_F(TelemetryPlotTest, AnAxisNeverZoomsIntoNoise) {
    for (int step = 0; step < 20; ++step) {
        Feed('V', 1241 + step % 2); // 12.41 and 12.42 V
        Feed('M', 1500 + step % 3);
        now += 100ms;
    }
    plot.Redraw();
    EXPECT_GE(plot.Plot().yAxis2->range().size(), 0.5);
    EXPECT_TRUE(plot.Plot().yAxis2->range().contains(12.41));
    EXPECT_GE(plot.Plot().yAxis->range().size(), 20.0);
}

// Every one of the 40 channels plotted at once: a series each, drawn in the look the default map
// gives it (no two alike), on its axis.
TEST_F(TelemetryPlotTest, AllFortyChannelsPlottedEachInItsOwnLook) {
    ChannelMap map = ChannelMap::Defaults(kVoltsPerCount);
    for (const char letter : kChannelLetters)
        map.Find(letter)->plotted = true;
    plot.SetChannelMap(map);
    for (int step = 0; step < 100; ++step) {
        for (const char letter : kChannelLetters)
            Feed(letter, step * letter);
        now += 10ms;
    }
    plot.Redraw();
    std::set<std::pair<std::string, LineStyle>> mapLooks;
    std::set<std::pair<QRgb, Qt::PenStyle>> looks;
    for (const char letter : kChannelLetters) {
        SCOPED_TRACE(letter);
        const ChannelSettings& settings = *map.Find(letter);
        ASSERT_TRUE(plot.SeriesShown(letter));
        EXPECT_EQ(Points(letter).size(), 100u);
        EXPECT_DOUBLE_EQ(Points(letter).back().second, settings.Shown(99 * letter));
        const QPen pen = plot.Graph(letter)->pen();
        EXPECT_EQ(pen.color(), QColor(QString::fromStdString(settings.colour)));
        looks.insert({pen.color().rgb(), pen.style()});
        mapLooks.insert({settings.colour, settings.style});
        EXPECT_EQ(plot.Graph(letter)->valueAxis(),
                  settings.axis == PlotAxis::Left ? plot.Plot().yAxis : plot.Plot().yAxis2);
    }
    // Forty looks drawn, as the map has them: none alike.
    EXPECT_EQ(mapLooks.size(), kChannelCount);
    EXPECT_EQ(looks.size(), kChannelCount);
    EXPECT_EQ(plot.Graph('M')->pen().style(), Qt::SolidLine);
    EXPECT_EQ(plot.Graph('N')->pen().style(), Qt::DashLine);
    // The legend wraps into rows that fit the plot's width.
    plot.Plot().replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_LE(plot.Plot().legend->outerRect().width(), plot.Plot().width());
}

// Changing the map shows the series it now plots and hides those it no longer does, moves them
// to their axis and labels the axes with the units shown there.
TEST_F(TelemetryPlotTest, MapChangesAddAndRemoveSeriesOnTheirAxes) {
    for (int step = 0; step < 5; ++step) {
        for (const char letter : {'V', 'M', 'N', 'I', 'T'})
            Feed(letter, 1000 + step);
        now += 100ms;
    }
    plot.Redraw();
    // By default the right axis is the battery's, labelled with its unit.
    EXPECT_EQ(plot.Plot().yAxis->label(), QStringLiteral("Motor 0, Motor 1"));
    EXPECT_EQ(plot.Plot().yAxis2->label(), QStringLiteral("V"));

    ChannelMap map = ChannelMap::Defaults(kVoltsPerCount);
    ChannelSettings& current = *map.Find('I');
    current.name = "Current";
    current.unit = "mA";
    current.plotted = true;
    current.axis = PlotAxis::Right;
    ChannelSettings& temperature = *map.Find('T');
    temperature.name = "Temperature";
    temperature.unit = "°C";
    temperature.plotted = true;
    map.Find('N')->plotted = false;
    map.Find('M')->axis = PlotAxis::Right;
    map.Find('V')->axis = PlotAxis::Left;
    plot.SetChannelMap(map);
    plot.SetBatteryThreshold(9.0);
    plot.Redraw();

    const struct {
        char channel;
        bool shown;
        QCPAxis* axis;
    } rows[] = {{'V', true, plot.Plot().yAxis},
                {'M', true, plot.Plot().yAxis2},
                {'N', false, plot.Plot().yAxis},
                {'I', true, plot.Plot().yAxis2},
                {'T', true, plot.Plot().yAxis}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.channel);
        EXPECT_EQ(plot.SeriesShown(row.channel), row.shown);
        EXPECT_EQ(plot.Graph(row.channel)->visible(), row.shown);
        EXPECT_EQ(Points(row.channel).size(), row.shown ? 5u : 0u);
        EXPECT_EQ(plot.Graph(row.channel)->valueAxis(), row.axis);
    }
    EXPECT_NE(plot.Graph('I')->name().indexOf(QStringLiteral("Current 1004 mA")), -1)
        << plot.Graph('I')->name().toStdString();
    EXPECT_EQ(plot.Plot().yAxis->label(), QStringLiteral("°C, V"));
    EXPECT_EQ(plot.Plot().yAxis2->label(), QStringLiteral("mA, Motor 0"));
    // The threshold line goes with the battery.
    auto* line = qobject_cast<QCPItemStraightLine*>(plot.Plot().item(0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->point1->valueAxis(), plot.Plot().yAxis);

    // A series the operator ticked stays as it is while its "plotted" setting stays.
    plot.SetSeriesShown('N', true);
    map.Find('T')->unit = "K";
    plot.SetChannelMap(map);
    EXPECT_TRUE(plot.SeriesShown('N'));
}

// History is kept raw: a new conversion redraws all of it, the oldest sample of the hour too.
TEST_F(TelemetryPlotTest, AChangedScaleRedrawsTheWholeHourFromRawValues) {
    plot.SetSpan(TelemetryPlot::Span::OneHour);
    constexpr int kSeconds = 3600;
    for (int step = 0; step < kSeconds; ++step) {
        Feed('g', step);
        now += 1s;
    }
    ChannelMap map = ChannelMap::Defaults(kVoltsPerCount);
    map.Find('g')->plotted = true;
    plot.SetChannelMap(map);
    plot.Redraw();
    EXPECT_DOUBLE_EQ(Points('g').back().second, kSeconds - 1);

    const struct {
        double scale;
        double offset;
    } conversions[] = {{0.5, 10.0}, {-2.0, 0.0}, {1.0, -273.15}};
    for (const auto& conversion : conversions) {
        SCOPED_TRACE(conversion.scale);
        map.Find('g')->scale = conversion.scale;
        map.Find('g')->offset = conversion.offset;
        plot.SetChannelMap(map);
        plot.Redraw();
        // Each point (thinned to the plot's columns) is the sample fed that many seconds ago.
        const auto points = Points('g');
        ASSERT_FALSE(points.empty());
        EXPECT_DOUBLE_EQ(points.front().first, -kSeconds);
        for (const auto& [key, value] : points) {
            const double raw = std::round(key) + kSeconds;
            ASSERT_DOUBLE_EQ(value, raw * conversion.scale + conversion.offset) << key;
        }
        const QCPRange range = plot.Plot().yAxis->range();
        EXPECT_TRUE(range.contains(conversion.offset)) << range.lower << " " << range.upper;
        EXPECT_TRUE(range.contains((kSeconds - 1) * conversion.scale + conversion.offset));
    }
    EXPECT_EQ(plot.History().Series('g')->At(0).value, 0);
}

// Shown again after a replay, or after the window was resized while it was hidden, the plot is
// laid out at its size at the next tick, with or without new data.
TEST_F(TelemetryPlotTest, ShownAgainItFillsItsNewSize) {
    plot.Redraw();
    plot.hide();
    plot.resize(60, 300);
    plot.resize(900, 300);
    plot.show();
    EXPECT_TRUE(testing::WaitUntil([&] { return plot.Plot().axisRect()->width() > 600; }, 2s))
        << plot.Plot().axisRect()->width();
}

// QCustomPlot queues a drawing of the empty plot when it is made; shown, the plot is drawn at
// its size anyway, so the window's first frame waited for two whole plots.
TEST(TelemetryPlotDrawingTest, ABuiltPlotIsFirstDrawnWhenShownAtItsSize) {
    TelemetryPlot plot;
    QSignalSpy replots(&plot.Plot(), &QCustomPlot::afterReplot);
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 0);

    plot.resize(700, 300);
    plot.show();
    EXPECT_EQ(replots.count(), 1);
    EXPECT_GT(plot.Plot().axisRect()->width(), 600);
}

// With the made plot's drawing dropped, one asked for before the first show is still done.
TEST(TelemetryPlotDrawingTest, ADrawingAskedForBeforeTheFirstShowIsDone) {
    TelemetryPlot plot;
    QSignalSpy replots(&plot.Plot(), &QCustomPlot::afterReplot);
    plot.Plot().replot(QCustomPlot::rpQueuedReplot);
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 1);
}

TEST_F(TelemetryPlotTest, ThresholdIsADashedLineOnTheVoltsAxis) {
    Feed('V', 1200);
    now += 1s;
    Feed('V', 1240);
    plot.SetBatteryThreshold(11.0);
    plot.Redraw();
    auto* line = qobject_cast<QCPItemStraightLine*>(plot.Plot().item(0));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->visible());
    EXPECT_EQ(line->pen().style(), Qt::DashLine);
    EXPECT_DOUBLE_EQ(line->point1->value(), 11.0);
    EXPECT_EQ(line->point1->valueAxis(), plot.Plot().yAxis2);
    // The volts axis follows the battery, not the line.
    EXPECT_TRUE(plot.Plot().yAxis2->range().contains(12.0));
    EXPECT_FALSE(plot.Plot().yAxis2->range().contains(11.0));

    plot.SetBatteryThreshold(0);
    plot.Redraw();
    EXPECT_FALSE(line->visible());
}

TEST_F(TelemetryPlotTest, CursorShowsTimeAndValuesUnderTheMouse) {
    Feed('V', 1234);
    Feed('M', 77);
    now += 10s;
    Feed('M', 88);
    plot.Redraw();
    plot.Plot().replot(QCustomPlot::rpImmediateRefresh);
    // Five seconds before now: after the first frames, before the last.
    const double x = plot.Plot().xAxis->coordToPixel(-5.0);
    const QPoint at(static_cast<int>(x), plot.Plot().axisRect()->center().y());
    QMouseEvent move(QEvent::MouseMove, at, plot.Plot().mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&plot.Plot(), &move);
    const QString text = plot.CursorText();
    EXPECT_NE(text.indexOf(QStringLiteral("-5.0")), -1) << text.toStdString();
    EXPECT_NE(text.indexOf(QStringLiteral("Battery 12.34 V")), -1) << text.toStdString();
    EXPECT_NE(text.indexOf(QStringLiteral("Motor 0 77")), -1) << text.toStdString();
}

// A replay's frames are shown at the clock time they were recorded, not at today's.
TEST_F(TelemetryPlotTest, ClockTimeFollowsTheWallClockGivenForTheFramesClock) {
    using std::chrono::system_clock;
    const system_clock::time_point recorded = system_clock::from_time_t(1'800'000'000);
    plot.SetWallClockAt(now, recorded);
    plot.SetClockTime(true);
    Feed('M', 1);
    now += 10s;
    Feed('M', 2);
    plot.Redraw();
    const double recordedSeconds = 1'800'000'000.0;
    EXPECT_NEAR(plot.Plot().xAxis->range().upper, recordedSeconds + 10.0, 1.0);
    const auto points = Points('M');
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points.front().first, recordedSeconds, 0.001);
    EXPECT_NEAR(points.back().first, recordedSeconds + 10.0, 0.001);
}

TEST_F(TelemetryPlotTest, SaveImageAndExportCsvWriteTheChosenFiles) {
    Feed('V', 1200);
    Feed('M', 5);
    now += 500ms;
    Feed('q', 9);
    plot.Redraw();
    plot.SetFileChooser([](TelemetryPlot::FileKind kind) {
        return kind == TelemetryPlot::FileKind::Image ? QStringLiteral("plot.png")
                                                      : QStringLiteral("history.csv");
    });
    plot.findChild<QPushButton*>(QStringLiteral("PlotSaveImage"))->click();
    const QImage image(QStringLiteral("plot.png"));
    EXPECT_EQ(image.size(), plot.Plot().size());

    plot.findChild<QPushButton*>(QStringLiteral("PlotExportCsv"))->click();
    QFile csv(QStringLiteral("history.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(csv.readAll()),
              QStringLiteral("time_s,V Battery [V],M Motor 0,q\n0.000000,12,5,\n0.500000,,,9\n"));
}

TEST_F(TelemetryPlotTest, AFileThatCannotBeWrittenIsReported) {
    Feed('M', 5);
    QSignalSpy failed(&plot, &TelemetryPlot::SaveFailed);
    EXPECT_FALSE(plot.ExportCsv(QStringLiteral("no-such-folder/history.csv")));
    EXPECT_FALSE(plot.SaveImage(QStringLiteral("no-such-folder/plot.png")));
    ASSERT_EQ(failed.size(), 2);
    EXPECT_NE(failed[0][0].toString().indexOf(QStringLiteral("history.csv")), -1);
}

} // namespace telemetry_plot_test
} // namespace torvane
