// The telemetry readouts of the "Data" page: battery counts and volts, both motor speeds and the
// blinking lamp that says battery frames come in. They show the traffic being shown (live or a
// replay's, from ReplayPanel), read with the display settings in force; a readout whose channel
// went quiet is greyed, a low battery is red and said once in the status bar as it crosses the
// threshold. Readouts change once for the frames decoded together, showing the state after the
// last of them, so nothing in between is painted.
#pragma once

#include "channels/battery_warning.h"
#include "session/traffic.h"

#include <QColor>
#include <QObject>

#include <cstdint>
#include <optional>
#include <set>

class QCheckBox;
class QLineEdit;
class QStatusBar;

namespace torvane {

class DisplaySettings;
class Lamp;
class ReplayPanel;

class ReadoutsPanel : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QLineEdit& batteryCounts;
        QLineEdit& batteryVolts;
        QLineEdit& m0Speed;
        QLineEdit& m1Speed;
        Lamp& blink;
        QCheckBox& blinkMute;
        QStatusBar& statusBar;
    };

    // `shown` and `display` (not owned) must outlive this.
    ReadoutsPanel(const Widgets& widgets, ReplayPanel& shown, const DisplaySettings& display);

    // One received channel value; shown at once unless frames are being decoded together.
    void HandleFrame(char channel, std::int32_t value);
    // Greys the readouts of channels that went quiet; a few times a second, never per frame.
    void ShowTones();
    // Frames of the shown channels handled since start, for diagnostics and measurements.
    std::uint64_t FramesHandled() const { return framesHandled_; }

private:
    class ChunkScope;
    void ShowPending();
    void SchedulePending();
    void ShowTones(TrafficTime now);
    void NoteBatteryChange(BatteryChange change);
    // Whether the readout of `channel` now shows a replay's value or a live one.
    void NoteSource(char channel);

    Widgets ui_;
    ReplayPanel& shown_;
    const DisplaySettings& display_;
    double volts_ = 0.0;
    std::int32_t counts_ = 0;
    BatteryWarning batteryWarning_;

    // Telemetry waiting to be shown at the end of the chunk being decoded.
    struct Pending {
        bool battery = false;
        std::optional<std::int32_t> m0Speed;
        std::optional<std::int32_t> m1Speed;
        std::optional<QColor> blink;
    } pending_;
    // Channels whose readout still shows a replay's value: after the replay, until the live link
    // brings one, they are greyed as stale, never taken for live values.
    std::set<char> replayValues_;
    int chunkDepth_ = 0;
    bool scheduled_ = false;
    std::uint64_t framesHandled_ = 0;
};

} // namespace torvane
