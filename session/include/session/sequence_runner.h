// Runs a sequence on the robot, through the one owner of motion: the set-point in force goes
// out at the drive rate (so it is also the robot's heartbeat), the sequence's sends go to the
// links it names, and its waits read the channels' shown values. A run is started
// deliberately; every stop ends it (Stop, Escape, a let-go, closing, a stall, the robot's
// address changing), and so do a link going stale or lost and an alarm the window reports.
// Every end, the run's own too, is a stop: the stop set-points on every open link, repeated.
// Times come from the session's clock, so a run on a test's clock is the same every time.
#pragma once

#include "channels/sequence.h"
#include "channels/sequence_run.h"
#include "session/motion_control.h"
#include "session/traffic.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace torvane {

class ConsoleSession;

struct RunEnd {
    enum class Why {
        Finished,     // past its last step
        StopStep,     // at a "stop" step
        WaitTimedOut, // a wait not met in time
        Stopped,      // a stop from outside the run: `cause` says which
        LinkStale,    // `link` went stale
        LinkLost,     // `link`'s device went away
        Alarm,        // `alarm` was raised
        TakenOver,    // Go took over from it (no stop: Go's set-points are in force)
    };
    Why why = Why::Finished;
    int line = 0; // the step it ended at, 0 past the last
    StopCause cause = StopCause::RunEnded;
    Link link = Link::Udp;
    QString alarm;
};

// Why a run could not start.
enum class RunRefusal {
    None,
    AlreadyRunning,
    BeyondLimits, // see CheckSequence
    LinkDown,     // a link is stale or lost already
};

class SequenceRunner : public QObject {
    Q_OBJECT
public:
    // `session` and `motion` (not owned) must outlive this.
    SequenceRunner(ConsoleSession& session, MotionControl& motion, QObject* parent = nullptr);
    // Going away mid-run is a stop.
    ~SequenceRunner() override;

    // What waits read: a channel's value as shown now (nullopt while none is shown).
    void SetShownValues(SequenceRun::ShownValue shown);

    // Checks `sequence` against the motion owner's limits and starts it; the first set-points
    // go out at once.
    RunRefusal Start(const Sequence& sequence);
    // The operator's Abort: a stop (Operator), as Stop is.
    void Abort();
    // An alarm the run should end at (the window decides which; by default those on limits).
    void AlarmRaised(const QString& alarm);

    bool Running() const { return run_.has_value(); }
    // From the start, on the session's clock; the step under way and its line.
    std::chrono::milliseconds Elapsed() const;
    std::size_t Step() const { return run_ ? run_->Step() : 0; }
    int Line() const { return run_ ? run_->Line() : 0; }

signals:
    void Started();
    void StepChanged(std::size_t step, int line);
    // The set-points put in force at `elapsed`, for the plot's overlay and the recording.
    void SetPointsInForce(std::chrono::milliseconds elapsed, const torvane::MotorSetPoints& points);
    void Ended(const torvane::RunEnd& end);

private:
    void Tick();
    bool LinkWentDown();
    RunEnd Ending(RunEnd::Why why) const;
    void End(RunEnd end, bool stop);
    void SendAll(const std::vector<SendStep>& sends);

    ConsoleSession& session_;
    MotionControl& motion_;
    SequenceRun::ShownValue shown_;
    std::optional<SequenceRun> run_;
    TrafficTime start_{};
    std::size_t lastStep_ = 0;
    QTimer timer_;
};

} // namespace torvane
