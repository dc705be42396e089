/*
 * Plays a sequence against the session clock. A timer tick checks the links, advances the run to
 * the elapsed time, sends the steps that came due and hands the motor set points in force to the
 * motion control. The run lives in run_, which is empty when nothing is being played. Alarms,
 * links that go down, the sequence's own end and stops from the motion control all finish it
 * through End, which decides whether a stop still has to go out.
 */
#include "session/sequence_runner.h"

#include "channels/sequence_plan.h"
#include "session/console_session.h"

#include <utility>

namespace torvane {
namespace {

RunEnd::Why WhyOf(SequenceEnd end) {
    switch (end) {
    case SequenceEnd::Finished:
        return RunEnd::Why::Finished;
    case SequenceEnd::StopStep:
        return RunEnd::Why::StopStep;
    case SequenceEnd::WaitTimedOut:
        return RunEnd::Why::WaitTimedOut;
    }
    // Gives a value that matches no case a defined result.
    return RunEnd::Why::Finished;
}

bool Down(LinkState state) {
    return state == LinkState::Stale || state == LinkState::Lost;
}

constexpr Link kLinks[] = {Link::Serial, Link::Udp};

} // namespace

SequenceRunner::SequenceRunner(ConsoleSession& session, MotionControl& motion, QObject* parent)
    : QObject(parent), session_(session), motion_(motion) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.callOnTimeout(this, &SequenceRunner::Tick);
    // Whatever stopped the robot ends the run; the stop itself has gone out already.
    connect(&motion_, &MotionControl::Stopped, this, [this](StopCause cause) {
        // The check of the cause matters for the destructor, which stops the motion with run_
        // still set; End has emptied run_ before its own stop.
        if (!run_ || cause == StopCause::RunEnded)
            return;
        RunEnd end = Ending(RunEnd::Why::Stopped);
        end.cause = cause;
        End(end, false);
    });
}

SequenceRunner::~SequenceRunner() {
    if (run_ && motion_.RunArmed())
        motion_.Stop(StopCause::RunEnded);
}

void SequenceRunner::SetShownValues(SequenceRun::ShownValue shown) {
    shown_ = std::move(shown);
}

RunRefusal SequenceRunner::Start(const Sequence& sequence) {
    if (run_)
        return RunRefusal::AlreadyRunning;
    if (CheckSequence(sequence, motion_.Limits()))
        return RunRefusal::BeyondLimits;
    const TrafficTime now = session_.Now();
    // All refusals come before the first change of state, so a refused start leaves the runner as
    // it was.
    for (const Link link : kLinks)
        if (Down(session_.Health(link, now).figures.state))
            return RunRefusal::LinkDown;
    run_.emplace(sequence, motion_.Limits());
    start_ = now;
    lastStep_ = 0;
    motion_.BeginRun();
    timer_.setInterval(motion_.Interval());
    timer_.start();
    emit Started();
    emit StepChanged(0, run_->Line());
    // The first tick runs at once rather than an interval later, so steps due at time zero are not
    // delayed. It can already end the run, in which case Ended is emitted before Start returns
    // None.
    Tick();
    return RunRefusal::None;
}

void SequenceRunner::Abort() {
    // The Stopped handler in the constructor ends the run, not this method, so the end carries
    // Operator as its cause.
    if (run_)
        motion_.Stop(StopCause::Operator);
}

void SequenceRunner::AlarmRaised(const QString& alarm) {
    if (!run_)
        return;
    RunEnd end = Ending(RunEnd::Why::Alarm);
    end.alarm = alarm;
    End(end, true);
}

std::chrono::milliseconds SequenceRunner::Elapsed() const {
    if (!run_)
        return {};
    return std::chrono::duration_cast<std::chrono::milliseconds>(session_.Now() - start_);
}

void SequenceRunner::Tick() {
    if (!run_)
        return;
    // Checked before the run advances, so a tick that finds a link down sends no steps.
    if (LinkWentDown())
        return;
    const std::chrono::milliseconds elapsed = Elapsed();
    std::vector<SendStep> sends;
    run_->Advance(elapsed, shown_, sends);
    // Sent before the end is looked at, so steps that came due on the run's last tick still go
    // out.
    SendAll(sends);
    if (run_->Step() != lastStep_) {
        lastStep_ = run_->Step();
        emit StepChanged(lastStep_, run_->Line());
    }
    if (const std::optional<SequenceEnd> ended = run_->Ended()) {
        End(Ending(WhyOf(*ended)), true);
        return;
    }
    const MotorSetPoints points = run_->InForce();
    // On a takeover the run ends without a stop, which would halt the motion that replaced it.
    if (!motion_.RunSetPoints(points)) {
        // A stop ended the run (and said so), or Go took over from it.
        if (run_)
            End(Ending(RunEnd::Why::TakenOver), false);
        return;
    }
    emit SetPointsInForce(elapsed, points);
}

bool SequenceRunner::LinkWentDown() {
    const TrafficTime now = session_.Now();
    for (const Link link : kLinks) {
        const LinkState state = session_.Health(link, now).figures.state;
        if (Down(state)) {
            RunEnd end =
                Ending(state == LinkState::Lost ? RunEnd::Why::LinkLost : RunEnd::Why::LinkStale);
            end.link = link;
            End(end, true);
            return true;
        }
    }
    return false;
}

void SequenceRunner::SendAll(const std::vector<SendStep>& sends) {
    for (const SendStep& send : sends) {
        // Each test rules out the other link, so a step marked neither Serial nor Udp goes out on
        // both, UDP first.
        if (send.link != SequenceLink::Serial)
            session_.SendUdp(send.bytes, motion_.Target());
        if (send.link != SequenceLink::Udp)
            session_.SendSerial(send.bytes);
    }
}

RunEnd SequenceRunner::Ending(RunEnd::Why why) const {
    RunEnd end;
    end.why = why;
    // Callers build the end before End empties run_; afterwards the line would read 0.
    end.line = run_ ? run_->Line() : 0;
    return end;
}

// The run is over before the stop goes out, so the stop's own report is not taken for another.
void SequenceRunner::End(RunEnd end, bool stop) {
    run_.reset();
    timer_.stop();
    if (stop)
        motion_.Stop(StopCause::RunEnded);
    emit Ended(end);
}

} // namespace torvane

#include "session/moc_sequence_runner.cpp"
