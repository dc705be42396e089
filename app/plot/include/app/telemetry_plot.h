// The "Data" page's live plot: battery volts on the left axis, motor speeds and any other
// channel on the right, over a chosen time span. Frames are kept in a TelemetryHistory as they
// come; the plot is drawn from it on a timer, at most 30 times a second and only when the view
// changed, from points thinned to one column per pixel.
#pragma once

#include "channels/telemetry_history.h"
#include "session/traffic.h"

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

class QCheckBox;
class QComboBox;
class QCPAbstractLegendItem;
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

    explicit TelemetryPlot(QWidget* parent = nullptr, HistoryCapacity capacity = {});
    ~TelemetryPlot() override;

    // Keeps the frame; the plot shows it at its next redraw.
    void AddFrame(const DecodedFrame& frame);

    void SetClock(Clock clock);
    // Volts per raw count of channel V, as the battery readout uses.
    void SetVoltageConversion(double voltsPerCount);
    double VoltageConversion() const { return voltsPerCount_; }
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

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Series {
        QCPGraph* graph = nullptr;
        bool shown = false;
        std::int32_t lastValue = 0;
    };
    void BuildControls();
    void OnTimer();
    void AddSeries(char channel);
    void ShowLegendText(char channel, const Series& series);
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
    double voltsPerCount_ = 0.0;
    double thresholdVolts_ = 0.0;
    bool clockTime_ = false;
    bool paused_ = false;
    bool dirty_ = false;
    bool settingRange_ = false;
    HistoryMicros viewEnd_ = 0;
    HistoryMicros viewSpan_ = 0;
    HistoryMicros wallOffset_ = 0; // wall clock minus the frames' clock
    std::uint64_t redraws_ = 0;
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
