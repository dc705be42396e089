#include "app/readouts_panel.h"

#include "app/display_settings.h"
#include "app/error_dialog.h"
#include "app/lamp.h"
#include "app/readout_look.h"
#include "app/replay_panel.h"
#include "channels/conversions.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QStatusBar>

#include <span>

namespace torvane {
namespace {

QString Readout(std::int32_t value) {
    return QString::fromStdString(DecimalText(value));
}

QString Volts(double value) {
    return QString::fromStdString(FixedTwo(value));
}

} // namespace

// Holds back readout updates while a chunk is decoded and shows the final state once the
// chunks waiting now are decoded, also when decoding stops with an error.
class ReadoutsPanel::ChunkScope {
public:
    explicit ChunkScope(ReadoutsPanel& panel) : panel_(panel) { ++panel_.chunkDepth_; }
    ~ChunkScope() {
        if (--panel_.chunkDepth_ == 0)
            panel_.SchedulePending();
    }
    ChunkScope(const ChunkScope&) = delete;
    ChunkScope& operator=(const ChunkScope&) = delete;

private:
    ReadoutsPanel& panel_;
};

ReadoutsPanel::ReadoutsPanel(const Widgets& widgets, ReplayPanel& shown,
                             const DisplaySettings& display)
    : ui_(widgets), shown_(shown), display_(display) {
    const auto handle = [this](std::span<const DecodedFrame> frames) {
        const ChunkScope scope(*this);
        RunGuarded([&] {
            for (const DecodedFrame& frame : frames)
                HandleFrame(frame.channel, frame.value);
        });
    };
    connect(&shown, &ReplayPanel::FramesShown, this, handle);
    // The replay is gone by the time its end brings the live state back.
    connect(&shown, &ReplayPanel::LiveStateShown, this, [handle](const DecodedFrame& frame) {
        handle({&frame, 1});
    });
    // The live state is on the screen again, greyed where the live link has had nothing lately
    // and where a readout still holds the replay's value.
    connect(&shown, &ReplayPanel::Ended, this, [this] {
        if (chunkDepth_ == 0)
            RunGuarded([this] {
                ShowPending();
                ShowTones();
            });
    });
}

void ReadoutsPanel::HandleFrame(char channel, std::int32_t value) {
    switch (channel) {
    case 'V':
        counts_ = value;
        volts_ = value * display_.Values().voltsPerCount;
        pending_.battery = true;
        if (!ui_.blinkMute.isChecked()) {
            const QColor shown = pending_.blink.value_or(ui_.blink.BrushColor());
            pending_.blink = shown == clGreen ? clLime : clGreen;
        }
        break;
    case 'M':
        pending_.m0Speed = value;
        break;
    case 'N':
        pending_.m1Speed = value;
        break;
    default:
        return;
    }
    NoteSource(channel);
    ++framesHandled_;
    if (chunkDepth_ == 0)
        ShowPending();
}

// Chunks that arrive together are handled in one go: their readouts are set once, before
// anything is painted.
void ReadoutsPanel::SchedulePending() {
    if (scheduled_)
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            scheduled_ = false;
            RunGuarded([this] { ShowPending(); });
        },
        Qt::QueuedConnection);
}

void ReadoutsPanel::ShowPending() {
    if (pending_.battery) {
        ui_.batteryCounts.setText(Readout(counts_));
        ui_.batteryVolts.setText(Volts(volts_));
        NoteBatteryChange(batteryWarning_.Update(volts_, display_.Values().batteryThreshold));
    }
    if (pending_.m0Speed)
        ui_.m0Speed.setText(Readout(*pending_.m0Speed));
    if (pending_.m1Speed)
        ui_.m1Speed.setText(Readout(*pending_.m1Speed));
    if (pending_.blink)
        ui_.blink.SetBrushColor(*pending_.blink);
    if (pending_.battery || pending_.m0Speed || pending_.m1Speed)
        ShowTones(shown_.ShownSession().Now());
    pending_ = {};
}

void ReadoutsPanel::ShowTones() {
    ShowTones(shown_.ShownSession().Now());
}

void ReadoutsPanel::NoteSource(char channel) {
    if (shown_.Running())
        replayValues_.insert(channel);
    else
        replayValues_.erase(channel);
}

void ReadoutsPanel::ShowTones(TrafficTime now) {
    const auto tone = [&](char channel, ReadoutTone usual) {
        const bool leftByReplay = !shown_.Running() && replayValues_.contains(channel);
        return leftByReplay || shown_.ShownSession().ChannelStale(channel, now) ? ReadoutTone::Stale
                                                                                : usual;
    };
    const ReadoutTone battery =
        batteryWarning_.IsLow() ? ReadoutTone::Warning : ReadoutTone::Normal;
    ShowReadoutTone(ui_.batteryCounts, tone('V', ReadoutTone::Normal));
    ShowReadoutTone(ui_.batteryVolts, tone('V', battery));
    ShowReadoutTone(ui_.m0Speed, tone('M', ReadoutTone::Normal));
    ShowReadoutTone(ui_.m1Speed, tone('N', ReadoutTone::Normal));
}

// Said once as the battery crosses the threshold, not at every frame.
void ReadoutsPanel::NoteBatteryChange(BatteryChange change) {
    const QString volts = Volts(volts_);
    const QString threshold = Volts(display_.Values().batteryThreshold);
    if (change == BatteryChange::BecameLow)
        ui_.statusBar.showMessage(
            tr("Battery low: %1 V, below the threshold of %2 V.").arg(volts, threshold));
    else if (change == BatteryChange::BecameNormal)
        ui_.statusBar.showMessage(
            tr("Battery back to %1 V (threshold %2 V).").arg(volts, threshold));
}

} // namespace torvane

#include "app/moc_readouts_panel.cpp"
