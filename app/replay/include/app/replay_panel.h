// Replaying a recording in the window, and the one source of "the traffic being shown": the live
// session's, or while a replay runs the replay's. Panels listen to ChunksShown and FramesShown and
// never ask whether a replay runs: live, each datagram or serial chunk comes with its frames; a
// replay hands over a batch of its records at a time. During a replay live frames still go to the
// live plot's history, out of sight, so it is whole when the replay ends; the replay has a plot of
// its own in the live plot's place and the replay bar below the window.
#pragma once

#include "app/display_settings.h"
#include "session/console_session.h"
#include "session/session_replay.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <span>

class QMainWindow;
class QWidget;

namespace torvane {

class ReplayBar;
class ReplayPlot;
class TelemetryPlot;

class ReplayPanel : public QObject {
    Q_OBJECT
public:
    // `live` and `livePlot` (not owned) must outlive this; the replay's plot covers `livePlot`,
    // anchored as it is to `plotReference`.
    ReplayPanel(QMainWindow& window, ConsoleSession& live, TelemetryPlot& livePlot,
                QWidget& plotReference);
    ~ReplayPanel() override;

    // Replays the recording at `path` in place of the live data until it ends; what went wrong
    // when it cannot be replayed.
    std::optional<QString> Start(const QString& path, ReplayPace pace = {});
    // Ends the replay under way; live data is shown again.
    void End();
    // Steering the replay under way, as its bar does.
    void SetPaused(bool paused);
    void SetPace(ReplayPace pace);
    // Goes to `position` into the recording: forward by handling what comes before it at once,
    // back by replaying the recording anew up to it (Started is emitted again).
    void SeekTo(std::chrono::microseconds position);

    bool Running() const { return replay_ != nullptr; }
    // The replay under way, or null.
    SessionReplay* Replay() { return replay_.get(); }
    // The traffic shown, the live session's or the replay's, and the plot it is shown in.
    const TrafficPipeline& ShownSession() const;
    TelemetryPlot& ShownPlot();
    // The bar shown during a replay, below the window.
    ReplayBar& Bar();

    // The clock time of `time` on the shown session's clock: for a replay, its recording's.
    QDateTime WallClockAt(TrafficTime time) const;

    // The display settings the replay's session and plot take too.
    void SetDisplay(const DisplayValues& values);

signals:
    // Chunks and frames in the order they came; never empty.
    void ChunksShown(std::span<const torvane::ReceivedChunkView> chunks);
    void FramesShown(std::span<const torvane::DecodedFrame> frames);
    // A message sent: live, or one the recording says was sent (`replayed`; it goes nowhere).
    void SentShown(const torvane::SentMessage& message, bool replayed);
    void Started();
    // The replay ended (at its end, by the operator or with an error); live data is shown. Right
    // before it, LiveStateShown brings the last live frame of each channel that came meanwhile.
    void LiveStateShown(const torvane::DecodedFrame& frame);
    void Ended();
    // A recording that could not be read to its end.
    void Failed(const QString& text);

private:
    // Replays `path` from its start, moving on to `seekTo` at once.
    std::optional<QString> Begin(const QString& path, ReplayPace pace, bool paused,
                                 std::chrono::microseconds seekTo);
    // Lets the replay under way go, with no signal: what it showed stays until the next.
    void Drop();
    // Shows live data again, with the live frames that came meanwhile.
    void BackToLive();
    void ShowPosition();
    TrafficClock::duration StaleAfter() const;
    void Finished(const std::optional<ReplayError>& error);

    QMainWindow& window_;
    ConsoleSession& live_;
    TelemetryPlot& livePlot_;
    QWidget& plotReference_;
    ReplayBar* bar_ = nullptr; // the window's tool bar, from the first replay on
    std::unique_ptr<SessionReplay> replay_;
    std::unique_ptr<ReplayPlot> plot_;
    QTimer position_;
    std::map<char, DecodedFrame> liveLatest_; // live frames that came during the replay
    DisplayValues display_;
};

} // namespace torvane
