/*
 * Switches what the window shows between the live session and a replay, and forwards the traffic
 * of whichever is shown. Whether replay_ is set decides this everywhere: while it is, live frames
 * go only to the live plot and to a map of the latest per channel. Begin sets up the replay, its
 * plot and the bar, Drop takes the replay and plot away silently, and BackToLive hands the
 * collected frames over and announces the end. Seeking back is a Drop followed by a Begin, so
 * listeners hear Started again with no Ended between.
 */
#include "app/replay_panel.h"

#include "app/error_dialog.h"
#include "app/replay_bar.h"
#include "app/replay_plot.h"
#include "app/telemetry_plot.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QPushButton>

#include <utility>

namespace torvane {
namespace {

constexpr std::chrono::milliseconds kPositionInterval{250};

} // namespace

ReplayPanel::ReplayPanel(QMainWindow& window, ConsoleSession& live, TelemetryPlot& livePlot,
                         QWidget& plotReference)
    : QObject(&window), window_(window), live_(live), livePlot_(livePlot),
      plotReference_(plotReference) {
    // Live data is received and counted during a replay, and shown again once it ends; its
    // frames still go to the live plot's history, out of sight.
    connect(&live_.Traffic(), &TrafficPipeline::ChunksReceived, this,
            [this](std::span<const ReceivedChunkView> chunks) {
                // Chunks that arrive during a replay are not kept for later; only frames are,
                // below.
                if (!Running())
                    emit ChunksShown(chunks);
            });
    connect(&live_.Traffic(), &TrafficPipeline::FramesDecoded, this,
            [this](std::span<const DecodedFrame> frames) {
                if (!Running()) {
                    emit FramesShown(frames);
                    return;
                }
                RunGuarded([&] { livePlot_.AddFrames(frames); });
                // One frame is kept per channel, a later one replacing the earlier, so the map
                // does not grow with the length of the replay.
                for (const DecodedFrame& frame : frames)
                    liveLatest_.insert_or_assign(frame.channel, frame);
            });
    connect(&live_.Traffic(), &TrafficPipeline::MessageSent, this, [this](const SentMessage& sent) {
        if (!Running())
            emit SentShown(sent, false);
    });
    position_.setInterval(kPositionInterval);
    position_.callOnTimeout(this, &ReplayPanel::ShowPosition);
}

// Runs while the members still exist; if a replay is under way, listeners still get the live state
// and Ended.
ReplayPanel::~ReplayPanel() {
    End();
}

const TrafficPipeline& ReplayPanel::ShownSession() const {
    return replay_ ? replay_->Traffic() : live_.Traffic();
}

// Made at the first replay: a tool bar's first icon loads every image format plug-in, a cost
// the window's first frame need not bear for a bar it does not show.
ReplayBar& ReplayPanel::Bar() {
    // Later calls return the same bar, so its signals are connected just once.
    if (bar_)
        return *bar_;
    bar_ = new ReplayBar(&window_);
    window_.addToolBar(Qt::BottomToolBarArea, bar_);
    bar_->hide();
    connect(&bar_->EndButton(), &QPushButton::clicked, this,
            [this] { RunGuarded([this] { End(); }); });
    connect(bar_, &ReplayBar::PausedChosen, this,
            [this](bool paused) { RunGuarded([&] { SetPaused(paused); }); });
    connect(bar_, &ReplayBar::PaceChosen, this,
            [this](ReplayPace pace) { RunGuarded([&] { SetPace(pace); }); });
    connect(bar_, &ReplayBar::SeekChosen, this,
            [this](std::chrono::microseconds to) { RunGuarded([&] { SeekTo(to); }); });
    return *bar_;
}

QDateTime ReplayPanel::WallClockAt(TrafficTime time) const {
    if (replay_) {
        // Session time zero stands for the start of the recording, so a time 90 s after it maps to
        // the recording's start plus 90 s, whatever the pace or the pauses.
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
            replay_->RecordingStart().time_since_epoch() +
            (time - SessionReplay::SessionTime(std::chrono::microseconds{0})));
        return QDateTime::fromMSecsSinceEpoch(since.count());
    }
    // Live times have no fixed wall-clock origin here, so the age is taken off the current time: a
    // frame 3 s old gets the time 3 s ago.
    const auto ago = std::chrono::duration_cast<std::chrono::milliseconds>(live_.Now() - time);
    return QDateTime::currentDateTime().addMSecs(-ago.count());
}

TelemetryPlot& ReplayPanel::ShownPlot() {
    return plot_ ? plot_->Plot() : livePlot_;
}

void ReplayPanel::SetDisplay(const DisplayValues& values) {
    // Kept even when no replay runs, because Begin takes the stale time for the next one from
    // here.
    display_ = values;
    if (!replay_)
        return;
    replay_->Traffic().SetStaleAfter(StaleAfter());
    plot_->Plot().SetVoltageConversion(values.voltsPerCount);
    plot_->Plot().SetBatteryThreshold(values.batteryThreshold);
}

TrafficClock::duration ReplayPanel::StaleAfter() const {
    return std::chrono::duration_cast<TrafficClock::duration>(display_.staleAfter);
}

std::optional<QString> ReplayPanel::Start(const QString& path, ReplayPace pace) {
    // The replay under way ends before the new file is opened, so a file that cannot be opened
    // leaves live data shown.
    End();
    return Begin(path, pace, false, std::chrono::microseconds{0});
}

std::optional<QString> ReplayPanel::Begin(const QString& path, ReplayPace pace, bool paused,
                                          std::chrono::microseconds seekTo) {
    auto replay = std::make_unique<SessionReplay>();
    // Opened in a local variable: on failure nothing is connected yet, and replay_ and the plot
    // are untouched.
    if (const std::optional<ReplayError> error = replay->Open(path))
        return ReplayErrorText(path, *error);
    replay->SetPace(pace);
    replay->SetPaused(paused);
    replay->Traffic().SetStaleAfter(StaleAfter());
    connect(&replay->Traffic(), &TrafficPipeline::ChunksReceived, this, &ReplayPanel::ChunksShown);
    connect(&replay->Traffic(), &TrafficPipeline::FramesDecoded, this, &ReplayPanel::FramesShown);
    connect(&replay->Traffic(), &TrafficPipeline::MessageSent, this,
            [this](const SentMessage& sent) { emit SentShown(sent, true); });
    connect(
        replay.get(), &SessionReplay::Finished, this,
        [this](const std::optional<ReplayError>& error) { RunGuarded([&] { Finished(error); }); });
    // Set before the plot is made, since the plot's clock reads replay_. The clock's fallback
    // covers the moment in Drop when the replay has been released but the plot still exists.
    replay_ = std::move(replay);
    plot_ = std::make_unique<ReplayPlot>(livePlot_, plotReference_, [this] {
        return replay_ ? replay_->Traffic().Now() : TrafficClock::now();
    });
    plot_->Plot().SetWallClockAt(SessionReplay::SessionTime(std::chrono::microseconds{0}),
                                 replay_->RecordingStart());
    connect(&plot_->Plot(), &TelemetryPlot::SaveFailed, this,
            [](const QString& text) { ShowStandardError(text); });
    Bar().ShowPace(pace);
    Bar().ShowPaused(paused);
    Bar().show();
    ShowPosition();
    position_.start();
    // Emitted before the replay is set going, with the plot and bar already in place, so listeners
    // can query the new session and clear what they showed.
    emit Started();
    replay_->Start();
    replay_->SeekForward(seekTo);
    return std::nullopt;
}

// Serves the bar and other callers alike: the bar is updated with its signals blocked, so a pause
// chosen there does not come back as a second request.
void ReplayPanel::SetPaused(bool paused) {
    if (replay_)
        replay_->SetPaused(paused);
    if (bar_)
        bar_->ShowPaused(paused);
}

void ReplayPanel::SetPace(ReplayPace pace) {
    if (replay_)
        replay_->SetPace(pace);
    if (bar_)
        bar_->ShowPace(pace);
}

void ReplayPanel::SeekTo(std::chrono::microseconds position) {
    if (!replay_)
        return;
    // A replay only runs forward, so a target at or after the current position needs no restart.
    if (position >= replay_->Position()) {
        replay_->SeekForward(position);
        return;
    }
    // Copied first, because Drop lets go of the replay that holds them. Seeking from 60 s to 20 s
    // opens the file again, with the same pace and pause, and moves on to 20 s.
    const QString path = replay_->Path();
    const ReplayPace pace = replay_->Pace();
    const bool paused = replay_->Paused();
    // Not End: the live frames collected so far must stay in the map until the replay really ends.
    Drop();
    if (const std::optional<QString> error = Begin(path, pace, paused, position)) {
        BackToLive();
        emit Failed(*error);
    }
}

// Needs a replay under way, as it uses the pointer unchecked; End and SeekTo test for one first.
void ReplayPanel::Drop() {
    // The replay may be going from inside its own signal: it goes at the next turn.
    SessionReplay* replay = replay_.release();
    // Disconnected before the stop, so nothing emitted while stopping, or before the deferred
    // deletion, reaches this panel.
    disconnect(replay, nullptr, this, nullptr);
    disconnect(&replay->Traffic(), nullptr, this, nullptr);
    replay->Stop();
    replay->deleteLater();
    plot_.reset();
}

void ReplayPanel::End() {
    // Makes End harmless without a replay, which the destructor and Start rely on.
    if (!replay_)
        return;
    Drop();
    BackToLive();
}

void ReplayPanel::BackToLive() {
    position_.stop();
    if (bar_)
        bar_->hide();
    // Emptied before anything is emitted, so a listener that starts another replay finds a fresh
    // map, and the loop runs over its own copy. The frames go out in channel order, not in order
    // of arrival.
    const std::map<char, DecodedFrame> latest = std::exchange(liveLatest_, {});
    for (const auto& [channel, frame] : latest)
        emit LiveStateShown(frame);
    emit Ended();
}

void ReplayPanel::Finished(const std::optional<ReplayError>& error) {
    ShowPosition();
    // Read before End, after which replay_ is null and the path for the error text would be lost.
    const QString path = replay_ ? replay_->Path() : QString();
    End();
    // Failed comes after Ended, so live data is already shown when the error is reported.
    if (error)
        emit Failed(ReplayErrorText(path, *error));
}

// The bar needs no check of its own: Begin creates it before the first call here and before the
// timer starts.
void ReplayPanel::ShowPosition() {
    if (replay_)
        bar_->ShowReplay(QFileInfo(replay_->Path()).fileName(), replay_->Position(),
                         replay_->Length(), replay_->RecordingStart());
}

} // namespace torvane

#include "app/moc_replay_panel.cpp"
