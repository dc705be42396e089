// The "Data" page's live plot: every channel seen can be a series, named, converted, coloured and
// placed on the left or right axis as the channel map says (by default motor speeds on the
// left, battery volts on the right), over a chosen time span. Frames are kept raw in a
// TelemetryHistory as they come; the plot is drawn from it on a timer, at most 30 times a second
// and only when the view changed, from points thinned to one column per pixel, so a changed
// conversion redraws all that is kept.
#pragma once

#include "channels/channel_map.h"
#include "channels/grid_thinning.h"
#include "channels/telemetry_history.h"
#include "session/traffic.h"

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <span>

class QCheckBox;
class QComboBox;
class QCPAbstractLegendItem;
class QCPAxis;
class QCPGraph;
class QCPItemStraightLine;
class QCustomPlot;
class QLabel;
class QMouseEvent;
class QPushButton;

namespace torvane {

class TelemetryPlot : public QWidget {
    Q_OBJECT
public:
    enum class Span { TenSeconds, OneMinute, TenMinutes, OneHour };
    enum class FileKind { Image, Csv };
    // Where the plot's "now" comes from: the time of the frames' clock.
    using Clock = std::function<TrafficTime()>;
    // The file to write, or empty to write none; a file dialog unless set otherwise.
    using FileChooser = std::function<QString(FileKind)>;

    static constexpr std::chrono::milliseconds kRedrawInterval{33};
    // The timer's redraws take at most this share of the thread (one part in this many): after
    // a redraw that took long (many series over a long span, a busy machine) the next waits, so
    // the frames coming in keep the rest.
    static constexpr int kDrawingShareParts = 4;

    explicit TelemetryPlot(QWidget* parent = nullptr, HistoryCapacity capacity = {});
    ~TelemetryPlot() override;

    // Keeps the frame; the plot shows it at its next redraw.
    void AddFrame(const DecodedFrame& frame);
    void AddFrames(std::span<const DecodedFrame> frames);

    void SetClock(Clock clock);
    // How each channel is named, converted, drawn and on which axis. A channel whose "plotted"
    // setting changes is shown or hidden; what is kept is drawn again under the new settings.
    void SetChannelMap(const ChannelMap& map);
    const ChannelMap& Map() const { return map_; }
    // Volts per raw count of channel V, as the battery readout uses (the map's scale of V).
    void SetVoltageConversion(double voltsPerCount);
    double VoltageConversion() const;
    // A dashed line at these volts; 0 for none.
    void SetBatteryThreshold(double volts);
    double BatteryThreshold() const { return thresholdVolts_; }
    void SetSpan(Span span);
    Span CurrentSpan() const;
    // Paused, the view stays where it is while frames are still kept; wheel and drag then
    // zoom and pan over the whole history.
    void SetPaused(bool paused);
    bool Paused() const;
    // Time along the bottom as clock time rather than seconds before now.
    void SetClockTime(bool on);
    // Which wall-clock time the frames' clock reads `time` at: now, unless told otherwise (a
    // replay's frames happened when the recording began).
    void SetWallClockAt(TrafficTime time, std::chrono::system_clock::time_point wall);
    // A series shown has an entry in the legend; a hidden one has none, so the legend lists
    // only what is plotted.
    void SetSeriesShown(char channel, bool shown);
    bool SeriesShown(char channel) const;
    bool HasSeries(char channel) const;
    void SetFileChooser(FileChooser chooser);

    // Write the plot as a PNG image / the kept history as CSV; false when the file could not be
    // written (SaveFailed says why).
    bool SaveImage(const QString& path);
    bool ExportCsv(const QString& path);

    // Draws now, whatever changed.
    void Redraw();
    // The view's time window, in the history's microseconds.
    HistoryMicros ViewFrom() const { return viewEnd_ - viewSpan_; }
    HistoryMicros ViewTo() const { return viewEnd_; }

    const TelemetryHistory& History() const { return history_; }
    QCustomPlot& Plot() { return *plot_; }
    QCPGraph* Graph(char channel) const;
    std::uint64_t Redraws() const { return redraws_; }
    QString CursorText() const;
    // The panel's controls in their tab order, for the window to place in its own.
    QList<QWidget*> TabOrder() const;

signals:
    void SaveFailed(const QString& text);
    // The operator hid a series by clicking its legend entry.
    void SeriesHidden(char channel);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Series {
        QCPGraph* graph = nullptr;
        bool shown = false;
        std::int32_t lastValue = 0;
        GridThinning thinning;
    };
    void BuildControls();
    // The axes, grid, legend and background in the widget's palette: the light or dark look.
    void ApplyPalette();
    void OnTimer();
    void AddSeries(char channel);
    const ChannelSettings& SettingsOf(char channel) const;
    QCPAxis* AxisOf(const ChannelSettings& settings) const;
    void ApplyLook(char channel, const Series& series);
    // The shown value with the channel's decimals and unit ("12.41 V").
    QString ValueText(char channel, std::int32_t raw) const;
    void ShowLegendText(char channel, const Series& series);
    void FitLegend();
    QString AxisLabel(PlotAxis axis) const;
    void LegendClicked(QCPAbstractLegendItem* item);
    void RangeDragged();
    void ShowCursor(QMouseEvent* event);
    void ChooseAndSave(FileKind kind);
    HistoryMicros Now() const;
    double KeyOf(HistoryMicros time) const;
    HistoryMicros TimeOfKey(double key) const;
    int Columns() const;
    void ApplyTimeAxis();

    TelemetryHistory history_;
    std::map<char, Series> series_;
    Clock clock_;
    FileChooser chooser_;
    ChannelMap map_ = ChannelMap::Defaults();
    double thresholdVolts_ = 0.0;
    bool clockTime_ = false;
    bool paused_ = false;
    bool dirty_ = false;
    bool settingRange_ = false;
    HistoryMicros viewEnd_ = 0;
    HistoryMicros viewSpan_ = 0;
    HistoryMicros wallOffset_ = 0; // wall clock minus the frames' clock
    std::uint64_t redraws_ = 0;
    std::chrono::steady_clock::time_point nextTimedRedraw_{};
    int legendWidest_ = 0; // the widest legend entry since the entries last changed
    QTimer timer_;

    QCustomPlot* plot_ = nullptr;
    QCPItemStraightLine* threshold_ = nullptr;
    QComboBox* span_ = nullptr;
    QCheckBox* pause_ = nullptr;
    QCheckBox* clockTimeBox_ = nullptr;
    QPushButton* saveImage_ = nullptr;
    QPushButton* exportCsv_ = nullptr;
    QLabel* cursor_ = nullptr;
};

} // namespace torvane
