#include "app/telemetry_plot.h"

#include "app/legible_colour.h"
#include "app/plot_view.h"
#include "channels/history_csv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace torvane {
namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;

constexpr double kMicrosPerSecond = 1e6;
constexpr std::array kSpanSeconds = {10, 60, 600, 3600};
constexpr auto kDefaultSpan = TelemetryPlot::Span::OneMinute;
constexpr double kAxisMargin = 0.05;
constexpr int kLegendColumns = 8;
// Value axes: a tick label per so many pixels of height at the most, and QCustomPlot's usual
// number of ticks where there is room.
constexpr int kPixelsPerValueTick = 30;
constexpr int kMostValueTicks = 5;
constexpr int kLegendColumnGap = 8; // pixels between legend columns, as QCPLegend leaves them
// An axis label names at most this many units; more end in an ellipsis.
constexpr qsizetype kAxisLabelParts = 4;
constexpr int kMostDecimals = 9;

HistoryMicros MicrosOf(TrafficTime time) {
    return duration_cast<microseconds>(time.time_since_epoch()).count();
}

HistoryMicros SpanMicros(TelemetryPlot::Span span) {
    return static_cast<HistoryMicros>(kSpanSeconds[static_cast<std::size_t>(span)]) *
           static_cast<HistoryMicros>(kMicrosPerSecond);
}

Qt::PenStyle PenStyleOf(LineStyle style) {
    switch (style) {
    case LineStyle::Dash:
        return Qt::DashLine;
    case LineStyle::Dot:
        return Qt::DotLine;
    case LineStyle::DashDot:
        return Qt::DashDotLine;
    case LineStyle::DashDotDot:
        return Qt::DashDotDotLine;
    case LineStyle::Solid:
        break;
    }
    return Qt::SolidLine;
}

QColor ColourOf(const ChannelSettings& settings) {
    const QColor colour(QString::fromStdString(settings.colour));
    return colour.isValid() ? colour : QColor(Qt::black);
}

std::size_t AxisIndex(PlotAxis axis) {
    return axis == PlotAxis::Left ? 0 : 1;
}

// Grows a range to hold `value`.
void Include(QCPRange& range, bool& any, double value) {
    if (!any) {
        range = QCPRange(value, value);
        any = true;
    } else {
        range.expand(value);
    }
}

// An axis never zooms in further than its channels' smallest span, so a steady value with a
// little noise (a battery at 12.41 V varying by 4 mV) is drawn as the flat line it is, not as a
// band of spikes: 20 raw counts, and for a value shown with decimals 50 steps of its last digit
// (0.5 V for the battery's two).
constexpr double kSmallestSpanCounts = 20.0;
constexpr double kSmallestSpanSteps = 50.0;
constexpr double kFallbackSpan = 1.0;

double SmallestSpan(const ChannelSettings& settings) {
    const double counts = kSmallestSpanCounts * std::abs(settings.scale);
    if (settings.decimals <= 0)
        return counts;
    return std::max(counts, kSmallestSpanSteps * std::pow(10.0, -settings.decimals));
}

// What one axis shows: the range of its series' values and the smallest span it may have.
struct AxisExtent {
    QCPRange range;
    bool any = false;
    double smallestSpan = 0.0;
};

QCPRange Padded(const AxisExtent& extent) {
    if (!extent.any)
        return QCPRange(0, 1);
    QCPRange range = extent.range;
    const double smallest = std::isfinite(extent.smallestSpan) && extent.smallestSpan > 0
                                ? extent.smallestSpan
                                : kFallbackSpan;
    if (range.size() < smallest) {
        const double middle = range.center();
        range = QCPRange(middle - smallest / 2, middle + smallest / 2);
    }
    const double margin = range.size() * kAxisMargin;
    return QCPRange(range.lower - margin, range.upper + margin);
}

} // namespace

TelemetryPlot::TelemetryPlot(QWidget* parent, HistoryCapacity capacity)
    : QWidget(parent), history_(std::move(capacity)), clock_([] { return TrafficClock::now(); }) {
    SetWallClockAt(TrafficClock::now(), std::chrono::system_clock::now());
    viewSpan_ = SpanMicros(kDefaultSpan);
    chooser_ = [this](FileKind kind) {
        return kind == FileKind::Image
                   ? QFileDialog::getSaveFileName(this, tr("Save image"),
                                                  QStringLiteral("torvane-plot.png"),
                                                  tr("PNG images (*.png)"))
                   : QFileDialog::getSaveFileName(this, tr("Export CSV"),
                                                  QStringLiteral("torvane-telemetry.csv"),
                                                  tr("CSV files (*.csv)"));
    };
    BuildControls();
    timer_.setInterval(kRedrawInterval);
    timer_.callOnTimeout(this, &TelemetryPlot::OnTimer);
    timer_.start();
}

TelemetryPlot::~TelemetryPlot() = default;

void TelemetryPlot::BuildControls() {
    span_ = new QComboBox(this);
    span_->setObjectName(QStringLiteral("PlotSpan"));
    span_->addItems({tr("10 s"), tr("1 min"), tr("10 min"), tr("1 h")});
    span_->setCurrentIndex(static_cast<int>(kDefaultSpan));
    pause_ = new QCheckBox(tr("Pause"), this);
    pause_->setObjectName(QStringLiteral("PlotPause"));
    clockTimeBox_ = new QCheckBox(tr("Clock time"), this);
    clockTimeBox_->setObjectName(QStringLiteral("PlotClockTime"));
    saveImage_ = new QPushButton(tr("Save image…"), this);
    saveImage_->setObjectName(QStringLiteral("PlotSaveImage"));
    exportCsv_ = new QPushButton(tr("Export CSV…"), this);
    exportCsv_->setObjectName(QStringLiteral("PlotExportCsv"));
    cursor_ = new QLabel(this);
    cursor_->setObjectName(QStringLiteral("PlotCursor"));
    cursor_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    controls->addWidget(span_);
    controls->addWidget(pause_);
    controls->addWidget(clockTimeBox_);
    controls->addWidget(saveImage_);
    controls->addWidget(exportCsv_);
    controls->addWidget(cursor_, 1);

    plot_ = new PlotView(this);
    plot_->setObjectName(QStringLiteral("PlotView"));
    // The overlay layer has a buffer of its own for a selection rectangle, which this plot never
    // draws: one buffer the plot's size less to fill at every replot and to blend at every paint.
    plot_->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    plot_->setFocusPolicy(Qt::ClickFocus);
    plot_->setNoAntialiasingOnDrag(true);
    plot_->yAxis2->setVisible(true);
    plot_->xAxis->setRange(-static_cast<double>(viewSpan_) / kMicrosPerSecond, 0);
    ApplyTimeAxis();
    // The legend goes in a row of its own below the axes, so many channels do not cover
    // the lines.
    auto* legendRow = new QCPLayoutGrid;
    plot_->plotLayout()->addElement(1, 0, legendRow);
    plot_->axisRect()->insetLayout()->take(plot_->legend);
    legendRow->addElement(0, 0, plot_->legend);
    // A legend without entries would cap its column, and with it the axes above, at its own
    // empty width; a spacer beside it lets the column take the plot's width.
    legendRow->addElement(0, 1, new QCPLayoutElement(plot_));
    legendRow->setColumnStretchFactor(1, 0.001);
    plot_->legend->setVisible(true);
    plot_->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    plot_->legend->setWrap(kLegendColumns);
    plot_->legend->setBorderPen(Qt::NoPen);
    plot_->plotLayout()->setRowStretchFactor(1, 0.001);
    threshold_ = new QCPItemStraightLine(plot_);
    threshold_->setPen(QPen(Qt::darkRed, 1, Qt::DashLine));
    for (QCPItemPosition* end : {threshold_->point1, threshold_->point2})
        end->setAxes(plot_->xAxis, plot_->yAxis);
    threshold_->setVisible(false);
    plot_->axisRect()->setRangeDrag(Qt::Horizontal);
    plot_->axisRect()->setRangeZoom(Qt::Horizontal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(controls);
    layout->addWidget(plot_, 1);
    ApplyPalette();

    connect(span_, &QComboBox::currentIndexChanged, this,
            [this](int index) { SetSpan(static_cast<Span>(index)); });
    connect(pause_, &QCheckBox::toggled, this, &TelemetryPlot::SetPaused);
    connect(clockTimeBox_, &QCheckBox::toggled, this, &TelemetryPlot::SetClockTime);
    connect(saveImage_, &QPushButton::clicked, this, [this] { ChooseAndSave(FileKind::Image); });
    connect(exportCsv_, &QPushButton::clicked, this, [this] { ChooseAndSave(FileKind::Csv); });
    connect(plot_, &QCustomPlot::legendClick, this,
            [this](QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent*) { LegendClicked(item); });
    connect(plot_, &QCustomPlot::mouseMove, this, &TelemetryPlot::ShowCursor);
    connect(plot_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            &TelemetryPlot::RangeDragged);
}

void TelemetryPlot::AddFrame(const DecodedFrame& frame) {
    if (history_.Add(frame.channel, MicrosOf(frame.time), frame.value))
        AddSeries(frame.channel);
    const auto found = series_.find(frame.channel);
    if (found == series_.end())
        return;
    found->second.lastValue = frame.value;
    dirty_ = true;
}

void TelemetryPlot::AddFrames(std::span<const DecodedFrame> frames) {
    for (const DecodedFrame& frame : frames)
        AddFrame(frame);
}

void TelemetryPlot::AddSeries(char channel) {
    Series series;
    const ChannelSettings& settings = SettingsOf(channel);
    series.graph = plot_->addGraph(plot_->xAxis, AxisOf(settings));
    series.graph->setAdaptiveSampling(false); // the points are thinned already
    series.shown = settings.plotted;
    series.graph->setVisible(series.shown);
    if (!series.shown)
        series.graph->removeFromLegend();
    series_[channel] = series;
    ApplyLook(channel, series);
    ShowLegendText(channel, series);
    legendWidest_ = 0;
}

const ChannelSettings& TelemetryPlot::SettingsOf(char channel) const {
    static const ChannelSettings unmapped;
    const ChannelSettings* settings = map_.Find(channel);
    return settings ? *settings : unmapped;
}

QCPAxis* TelemetryPlot::AxisOf(const ChannelSettings& settings) const {
    return settings.axis == PlotAxis::Left ? plot_->yAxis : plot_->yAxis2;
}

void TelemetryPlot::ApplyLook(char channel, const Series& series) {
    const ChannelSettings& settings = SettingsOf(channel);
    // Thin pens: a wider one goes through Qt's stroker, several times slower to draw.
    series.graph->setPen(
        QPen(Legible(ColourOf(settings), palette()), 1, PenStyleOf(settings.style)));
    series.graph->setValueAxis(AxisOf(settings));
}

QString TelemetryPlot::ValueText(char channel, std::int32_t raw) const {
    const ChannelSettings& settings = SettingsOf(channel);
    QString text =
        QString::number(settings.Shown(raw), 'f', std::clamp(settings.decimals, 0, kMostDecimals));
    if (!settings.unit.empty())
        text += QLatin1Char(' ') + QString::fromStdString(settings.unit);
    return text;
}

void TelemetryPlot::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && plot_) {
        ApplyPalette();
        for (const auto& [channel, series] : series_) {
            ApplyLook(channel, series);
            ShowLegendText(channel, series);
        }
        plot_->replot(QCustomPlot::rpQueuedReplot);
    }
}

void TelemetryPlot::ApplyPalette() {
    const QPalette& colours = palette();
    const QColor text = colours.color(QPalette::WindowText);
    QColor grid = colours.color(QPalette::Mid);
    grid.setAlpha(140);
    plot_->setBackground(colours.brush(QPalette::Base));
    plot_->axisRect()->setBackground(colours.brush(QPalette::Base));
    for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis, plot_->xAxis2, plot_->yAxis2}) {
        axis->setBasePen(QPen(text, 0));
        axis->setTickPen(QPen(text, 0));
        axis->setSubTickPen(QPen(text, 0));
        axis->setTickLabelColor(text);
        axis->setLabelColor(text);
        axis->grid()->setPen(QPen(grid, 0, Qt::DotLine));
    }
    plot_->legend->setBrush(colours.brush(QPalette::Base));
    plot_->legend->setTextColor(text);
}

void TelemetryPlot::ShowLegendText(char channel, const Series& series) {
    series.graph->setName(QStringLiteral("%1 %2 %3")
                              .arg(series.shown ? QChar(0x2611) : QChar(0x2610))
                              .arg(QString::fromStdString(SettingsOf(channel).DisplayName(channel)),
                                   ValueText(channel, series.lastValue)));
    if (QCPPlottableLegendItem* item = plot_->legend->itemWithPlottable(series.graph))
        item->setTextColor(palette().color(series.shown ? QPalette::Active : QPalette::Disabled,
                                           QPalette::WindowText));
}

// As many legend columns as the widest entry leaves room for, so long names wrap into rows
// rather than push the axes off the plot. The widest entry only grows until the entries
// change, so values that change length do not make the rows jump.
void TelemetryPlot::FitLegend() {
    QCPLegend& legend = *plot_->legend;
    for (int at = 0; at < legend.itemCount(); ++at)
        if (const QCPAbstractLegendItem* item = legend.item(at)) // a cell of the grid may be empty
            legendWidest_ = std::max(legendWidest_, item->minimumOuterSizeHint().width());
    const int columns = std::clamp(plot_->width() / std::max(1, legendWidest_ + kLegendColumnGap),
                                   1, kLegendColumns);
    if (columns != legend.wrap()) {
        legend.setWrap(columns);
        legend.setFillOrder(legend.fillOrder(), true); // lays the entries out again
    }
}

// The units of the series shown on the axis; a channel without a unit gives its name.
QString TelemetryPlot::AxisLabel(PlotAxis axis) const {
    QStringList parts;
    for (const auto& [channel, series] : series_) {
        const ChannelSettings& settings = SettingsOf(channel);
        if (!series.shown || settings.axis != axis)
            continue;
        const QString part = QString::fromStdString(
            settings.unit.empty() ? settings.DisplayName(channel) : settings.unit);
        if (!parts.contains(part))
            parts.append(part);
    }
    if (parts.size() > kAxisLabelParts) {
        parts.resize(kAxisLabelParts);
        parts.append(QStringLiteral("…"));
    }
    return parts.join(QStringLiteral(", "));
}

void TelemetryPlot::SetChannelMap(const ChannelMap& map) {
    const ChannelMap previous = std::exchange(map_, map);
    for (auto& [channel, series] : series_) {
        ApplyLook(channel, series);
        const ChannelSettings* before = previous.Find(channel);
        if (!before || before->plotted != SettingsOf(channel).plotted)
            SetSeriesShown(channel, SettingsOf(channel).plotted);
    }
    legendWidest_ = 0;
    dirty_ = true;
}

void TelemetryPlot::LegendClicked(QCPAbstractLegendItem* item) {
    auto* entry = qobject_cast<QCPPlottableLegendItem*>(item);
    if (!entry)
        return;
    for (const auto& [channel, series] : series_) {
        if (series.graph == entry->plottable()) {
            const char hidden = channel;
            SetSeriesShown(hidden, false);
            emit SeriesHidden(hidden);
            return;
        }
    }
}

void TelemetryPlot::SetSeriesShown(char channel, bool shown) {
    const auto found = series_.find(channel);
    if (found == series_.end())
        return;
    Series& series = found->second;
    if (series.shown != shown) {
        if (shown)
            series.graph->addToLegend();
        else
            series.graph->removeFromLegend();
        legendWidest_ = 0;
    }
    series.shown = shown;
    series.graph->setVisible(shown);
    // A hidden series holds no points.
    if (!shown)
        series.graph->data()->clear();
    ShowLegendText(channel, series);
    dirty_ = true;
}

bool TelemetryPlot::SeriesShown(char channel) const {
    const auto found = series_.find(channel);
    return found != series_.end() && found->second.shown;
}

bool TelemetryPlot::HasSeries(char channel) const {
    return series_.count(channel) > 0;
}

QCPGraph* TelemetryPlot::Graph(char channel) const {
    const auto found = series_.find(channel);
    return found == series_.end() ? nullptr : found->second.graph;
}

void TelemetryPlot::SetClock(Clock clock) {
    clock_ = std::move(clock);
    dirty_ = true;
}

void TelemetryPlot::SetVoltageConversion(double voltsPerCount) {
    map_.Find('V')->scale = voltsPerCount;
    dirty_ = true;
}

double TelemetryPlot::VoltageConversion() const {
    return SettingsOf('V').scale;
}

void TelemetryPlot::SetBatteryThreshold(double volts) {
    thresholdVolts_ = volts;
    dirty_ = true;
}

void TelemetryPlot::SetSpan(Span span) {
    const auto index = static_cast<std::size_t>(span);
    if (index >= kSpanSeconds.size())
        return;
    if (span_->currentIndex() != static_cast<int>(index))
        span_->setCurrentIndex(static_cast<int>(index)); // comes back here
    viewSpan_ = SpanMicros(span);
    dirty_ = true;
}

TelemetryPlot::Span TelemetryPlot::CurrentSpan() const {
    return static_cast<Span>(span_->currentIndex());
}

void TelemetryPlot::SetPaused(bool paused) {
    if (pause_->isChecked() != paused)
        pause_->setChecked(paused); // comes back here
    paused_ = paused;
    // Back to live: the chosen span again, whatever the wheel made of it.
    if (!paused)
        viewSpan_ = SpanMicros(CurrentSpan());
    plot_->setInteraction(QCP::iRangeDrag, paused);
    plot_->setInteraction(QCP::iRangeZoom, paused);
    dirty_ = true;
}

bool TelemetryPlot::Paused() const {
    return paused_;
}

void TelemetryPlot::SetClockTime(bool on) {
    if (clockTimeBox_->isChecked() != on)
        clockTimeBox_->setChecked(on);
    clockTime_ = on;
    ApplyTimeAxis();
    dirty_ = true;
}

void TelemetryPlot::SetWallClockAt(TrafficTime time, std::chrono::system_clock::time_point wall) {
    wallOffset_ = duration_cast<microseconds>(wall.time_since_epoch()).count() - MicrosOf(time);
    dirty_ = true;
}

void TelemetryPlot::ApplyTimeAxis() {
    if (clockTime_) {
        auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
        ticker->setDateTimeFormat(QStringLiteral("hh:mm:ss"));
        plot_->xAxis->setTicker(ticker);
        plot_->xAxis->setLabel(tr("clock time"));
    } else {
        plot_->xAxis->setTicker(QSharedPointer<QCPAxisTicker>::create());
        plot_->xAxis->setLabel(tr("seconds before now"));
    }
}

void TelemetryPlot::SetFileChooser(FileChooser chooser) {
    chooser_ = std::move(chooser);
}

HistoryMicros TelemetryPlot::Now() const {
    return MicrosOf(clock_());
}

double TelemetryPlot::KeyOf(HistoryMicros time) const {
    if (clockTime_)
        return static_cast<double>(time + wallOffset_) / kMicrosPerSecond;
    return static_cast<double>(time - viewEnd_) / kMicrosPerSecond;
}

HistoryMicros TelemetryPlot::TimeOfKey(double key) const {
    const auto micros = static_cast<HistoryMicros>(key * kMicrosPerSecond);
    return clockTime_ ? micros - wallOffset_ : micros + viewEnd_;
}

int TelemetryPlot::Columns() const {
    return std::max(1, plot_->axisRect()->width());
}

// Laid out again at its new size at the next tick, data or not: a plot shown again (after a
// replay) or resized while hidden must not keep the layout of its old size.
void TelemetryPlot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    dirty_ = true;
}

void TelemetryPlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    dirty_ = true;
}

void TelemetryPlot::OnTimer() {
    if (!isVisible())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now < nextTimedRedraw_)
        return;
    // Time moving on scrolls the view; worth a redraw once it moved by a column.
    const HistoryMicros column = viewSpan_ / Columns();
    if (!dirty_ && (paused_ || series_.empty() || Now() - viewEnd_ < column))
        return;
    Redraw();
    // The replot is queued: the last one's time stands for this one's.
    const auto cost = std::chrono::steady_clock::now() - now +
                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double, std::milli>(plot_->replotTime()));
    nextTimedRedraw_ = now + kDrawingShareParts * cost;
}

void TelemetryPlot::Redraw() {
    if (!paused_)
        viewEnd_ = Now();
    const HistoryMicros from = viewEnd_ - viewSpan_;
    const int columns = Columns();
    std::array<AxisExtent, 2> extents;
    for (auto& [channel, series] : series_) {
        ShowLegendText(channel, series);
        if (!series.shown)
            continue;
        const ChannelSettings& settings = SettingsOf(channel);
        AxisExtent& extent = extents[AxisIndex(settings.axis)];
        extent.smallestSpan = std::max(extent.smallestSpan, SmallestSpan(settings));
        const std::vector<HistorySample>& points =
            series.thinning.Thinned(*history_.Series(channel), from, viewEnd_ + 1, columns);
        QVector<double> keys(static_cast<qsizetype>(points.size()));
        QVector<double> values(static_cast<qsizetype>(points.size()));
        for (std::size_t at = 0; at < points.size(); ++at) {
            const auto index = static_cast<qsizetype>(at);
            keys[index] = KeyOf(points[at].time);
            const double shown = settings.Shown(points[at].value);
            // A conversion that overflows leaves a gap rather than a line to infinity.
            values[index] = std::isfinite(shown) ? shown : qQNaN();
            // The neighbours just outside the window do not count for the axes.
            if (std::isfinite(shown) && points[at].time >= from && points[at].time <= viewEnd_)
                Include(extent.range, extent.any, shown);
        }
        series.graph->setData(keys, values, true);
    }
    const bool line = thresholdVolts_ > 0;
    threshold_->setVisible(line);
    // The battery's axis follows the battery, so its trend stays readable; the line shows when
    // the battery comes near it.
    if (line) {
        for (QCPItemPosition* end : {threshold_->point1, threshold_->point2})
            end->setAxes(plot_->xAxis, AxisOf(SettingsOf('V')));
        threshold_->point1->setCoords(KeyOf(from), thresholdVolts_);
        threshold_->point2->setCoords(KeyOf(viewEnd_), thresholdVolts_);
    }
    // A short plot (a small window) gets fewer value ticks, so their labels never overlap.
    const int valueTicks =
        std::clamp(plot_->axisRect()->height() / kPixelsPerValueTick, 1, kMostValueTicks);
    for (const PlotAxis axis : {PlotAxis::Left, PlotAxis::Right}) {
        QCPAxis* valueAxis = axis == PlotAxis::Left ? plot_->yAxis : plot_->yAxis2;
        valueAxis->setRange(Padded(extents[AxisIndex(axis)]));
        valueAxis->setLabel(AxisLabel(axis));
        valueAxis->ticker()->setTickCount(valueTicks);
    }
    FitLegend();
    settingRange_ = true;
    plot_->xAxis->setRange(KeyOf(from), KeyOf(viewEnd_));
    settingRange_ = false;
    plot_->replot(QCustomPlot::rpQueuedReplot);
    ++redraws_;
    dirty_ = false;
}

// Wheel and drag while paused: the view follows the axis, within the kept history.
void TelemetryPlot::RangeDragged() {
    if (settingRange_ || !paused_)
        return;
    const QCPRange range = plot_->xAxis->range();
    HistoryMicros from = TimeOfKey(range.lower);
    HistoryMicros to = TimeOfKey(range.upper);
    const auto earliest = history_.EarliestTime();
    const auto latest = history_.LatestTime();
    if (earliest && latest) {
        // The window stays over the history: its end no later than the last sample, its start
        // no earlier than the first, unless it is wider than all of it.
        const HistoryMicros span = std::max<HistoryMicros>(1, to - from);
        to = std::clamp(to, *earliest + span, std::max(*earliest + span, *latest));
        from = to - span;
    }
    viewEnd_ = to;
    viewSpan_ = std::max<HistoryMicros>(1, to - from);
    dirty_ = true;
}

void TelemetryPlot::ShowCursor(QMouseEvent* event) {
    const HistoryMicros time = TimeOfKey(plot_->xAxis->pixelToCoord(event->position().x()));
    QString text =
        clockTime_
            ? QDateTime::fromMSecsSinceEpoch((time + wallOffset_) / 1000)
                  .toString(QStringLiteral("hh:mm:ss.zzz"))
            : tr("%1 s").arg(static_cast<double>(time - viewEnd_) / kMicrosPerSecond, 0, 'f', 3);
    for (const auto& [channel, series] : series_) {
        if (!series.shown)
            continue;
        const auto sample = history_.Series(channel)->LastAtOrBefore(time);
        if (!sample)
            continue;
        text += QStringLiteral("  %1 %2").arg(
            QString::fromStdString(SettingsOf(channel).DisplayName(channel)),
            ValueText(channel, sample->value));
    }
    cursor_->setText(text);
}

QList<QWidget*> TelemetryPlot::TabOrder() const {
    return {span_, pause_, clockTimeBox_, saveImage_, exportCsv_};
}

QString TelemetryPlot::CursorText() const {
    return cursor_->text();
}

void TelemetryPlot::ChooseAndSave(FileKind kind) {
    const QString path = chooser_ ? chooser_(kind) : QString();
    if (path.isEmpty())
        return;
    if (kind == FileKind::Image)
        SaveImage(path);
    else
        ExportCsv(path);
}

bool TelemetryPlot::SaveImage(const QString& path) {
    if (plot_->savePng(path))
        return true;
    emit SaveFailed(tr("Could not write the image %1.").arg(path));
    return false;
}

bool TelemetryPlot::ExportCsv(const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        emit SaveFailed(tr("Could not write %1: %2").arg(path, file.errorString()));
        return false;
    }
    const HistoryMicros origin = history_.EarliestTime().value_or(0);
    WriteHistoryCsv(history_, MappedCsvColumns(history_, map_), origin,
                    [&](std::string_view piece) {
                        file.write(piece.data(), static_cast<qint64>(piece.size()));
                    });
    if (!file.commit()) {
        emit SaveFailed(tr("Could not write %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

} // namespace torvane

#include "app/moc_telemetry_plot.cpp"
