#include "session/motion_control.h"

#include "channels/messages.h"
#include "session/console_session.h"

#include <algorithm>
#include <utility>

namespace torvane {
namespace {

const std::string& StopBytes() {
    static const std::string stop =
        MotorSetPointCommand(0, kStopAcceleration, 0, kStopAcceleration);
    return stop;
}

void AddOnce(std::vector<UdpEndpoint>& endpoints, const UdpEndpoint& endpoint) {
    if (std::find(endpoints.begin(), endpoints.end(), endpoint) == endpoints.end())
        endpoints.push_back(endpoint);
}

} // namespace

MotionControl::MotionControl(ConsoleSession& session, QObject* parent)
    : QObject(parent), session_(session) {
    steady_.setInterval(interval_);
    steady_.setTimerType(Qt::PreciseTimer);
    steady_.callOnTimeout(this, &MotionControl::Tick);
}

MotionControl::~MotionControl() {
    if (mayBeMoving_ || driving_ || !moved_.empty())
        SendStopOnce();
}

void MotionControl::SetTarget(const QString& target) {
    if (target == target_)
        return;
    // Stopped where it was before the set-points go anywhere else.
    if (mayBeMoving_ || driving_)
        Stop(StopCause::Retarget);
    target_ = target;
}

bool MotionControl::SetLimits(const DriveLimits& limits) {
    limits_ = HeldToFields(limits);
    const bool held =
        limits_.topSpeed0 != limits.topSpeed0 || limits_.acceleration0 != limits.acceleration0 ||
        limits_.topSpeed1 != limits.topSpeed1 || limits_.acceleration1 != limits.acceleration1;
    Apply();
    return held;
}

void MotionControl::SetInterval(std::chrono::milliseconds interval) {
    interval_ = interval;
    steady_.setInterval(interval);
}

void MotionControl::SetStopRepeatSpan(std::chrono::milliseconds span) {
    stopRepeatSpan_ = span;
}

void MotionControl::SetClock(Clock clock) {
    clock_ = std::move(clock);
}

void MotionControl::SetGoRepeat(bool on) {
    goRepeat_ = on;
    if (!on)
        goPoints_.reset();
}

LinkResult MotionControl::Go(const MotorSetPoints& setPoints) {
    runArmed_ = false;
    latched_ = false;
    stopRepeatsLeft_ = 0;
    mayBeMoving_ = true;
    const LinkResult result = SendMoving(setPoints);
    if (goRepeat_) {
        goPoints_ = setPoints;
        if (!driving_)
            steady_.start(); // the heartbeat counts from this send
    } else if (!driving_) {
        steady_.stop();
    }
    return result;
}

void MotionControl::BeginRun() {
    runArmed_ = true;
    latched_ = false;
    stopRepeatsLeft_ = 0;
    driving_ = false; // the run's set-points take over from what was held
    goPoints_.reset();
    lastMovingSend_ = clock_(); // lateness counts from the run's start
    if (steady_.isActive())
        steady_.stop();
}

std::optional<LinkResult> MotionControl::RunSetPoints(const MotorSetPoints& setPoints) {
    if (!runArmed_ || CaughtStalled())
        return std::nullopt;
    mayBeMoving_ = true;
    lastSent_ = setPoints;
    return SendMoving(setPoints);
}

void MotionControl::SetEnabled(bool on) {
    enabled_ = on;
    Apply();
}

void MotionControl::SetKeys(const DriveKeys& keys, bool fine) {
    const bool newPress = (keys.forward && !keys_.forward) || (keys.back && !keys_.back) ||
                          (keys.left && !keys_.left) || (keys.right && !keys_.right);
    if (newPress && enabled_)
        latched_ = false;
    keys_ = keys;
    fine_ = fine;
    Apply();
}

void MotionControl::SetStick(const DriveDemand& demand, bool deadManHeld) {
    if (deadManHeld && !deadMan_ && enabled_)
        latched_ = false;
    stick_ = demand;
    deadMan_ = deadManHeld;
    Apply();
}

void MotionControl::ReleaseAll() {
    keys_ = {};
    fine_ = false;
    stick_ = {};
    deadMan_ = false;
    if (runArmed_) {
        Stop(StopCause::LetGo);
        return;
    }
    Apply();
}

void MotionControl::NoteHandSent(SetPointContent content, bool wentOut) {
    switch (content) {
    case SetPointContent::None:
        return;
    case SetPointContent::Stop:
        // Whether or not it went out: stopping is never the wrong answer to a stop.
        Stop(StopCause::HandSent);
        return;
    case SetPointContent::Moving:
        if (!wentOut)
            return;
        // A deliberate command of its own: the stop's repeats must not undo it.
        stopRepeatsLeft_ = 0;
        mayBeMoving_ = true;
        if (const std::optional<UdpEndpoint> endpoint = session_.UdpEndpointOf(target_))
            NoteMovedTo(*endpoint);
        if (!driving_ && !goPoints_)
            steady_.stop();
        return;
    }
}

LinkResult MotionControl::Stop(StopCause cause) {
    driving_ = false;
    latched_ = true;
    runArmed_ = false;
    mayBeMoving_ = false;
    goPoints_.reset();
    lastSent_.reset();
    if (cause == StopCause::Operator || cause == StopCause::Closing || cause == StopCause::HandSent)
        enabled_ = false;
    // A stop while one is repeated keeps going where that one went.
    if (stopRepeatsLeft_ == 0)
        stopping_.clear();
    for (const UdpEndpoint& endpoint : moved_)
        AddOnce(stopping_, endpoint);
    const LinkResult result = SendStopOnce();
    // At the drive rate, but never fewer repeats than fill the span.
    const auto interval = std::max(interval_, std::chrono::milliseconds{1});
    stopRepeatsLeft_ =
        static_cast<int>((stopRepeatSpan_ + interval - std::chrono::milliseconds{1}) / interval);
    if (stopRepeatsLeft_ < 1)
        stopRepeatsLeft_ = 1;
    steady_.start();
    emit Stopped(cause, result);
    return result;
}

bool MotionControl::Held() const {
    return enabled_ && !latched_ && !runArmed_ && (keys_.Any() || deadMan_);
}

// Keys win over the stick; fine moves are a keyboard matter.
MotorSetPoints MotionControl::Wanted() const {
    if (keys_.Any())
        return MixDrive(DemandFromKeys(keys_), limits_, fine_ ? kFineDriveScale : 1.0);
    return MixDrive(stick_, limits_, 1.0);
}

void MotionControl::Apply() {
    if (Held()) {
        if (driving_ && CaughtStalled())
            return;
        const MotorSetPoints wanted = Wanted();
        if (!driving_ || wanted != lastSent_) {
            driving_ = true;
            mayBeMoving_ = true;
            stopRepeatsLeft_ = 0;
            SendSetPoints(wanted);
            steady_.start(); // the steady rate counts from this send
        }
        return;
    }
    if (driving_)
        Stop(enabled_ ? StopCause::LetGo : StopCause::DriveOff);
}

// A steady send far later than its period: the robot has had no set-point for that long and
// may have stopped on its own, so the set-points are not resumed behind the operator's back.
bool MotionControl::CaughtStalled() {
    if (!driving_ && !goPoints_ && !runArmed_)
        return false;
    const auto late = clock_() - lastMovingSend_;
    const auto bound =
        std::max<std::chrono::steady_clock::duration>(kLateIntervals * interval_, kMinLateness);
    if (late <= bound)
        return false;
    Stop(StopCause::Stalled);
    emit StalledStop(std::chrono::duration_cast<std::chrono::milliseconds>(late));
    return true;
}

void MotionControl::Tick() {
    if (CaughtStalled())
        return;
    if (driving_) {
        SendSetPoints(Wanted());
    } else if (goPoints_) {
        const LinkResult result = SendMoving(*goPoints_);
        if (!result.Ok())
            emit SendFailed(result);
    } else if (stopRepeatsLeft_ > 0) {
        --stopRepeatsLeft_;
        SendStopOnce();
        if (stopRepeatsLeft_ == 0) {
            steady_.stop();
            stopping_.clear();
            emit StopRepeatsEnded();
        }
    } else {
        steady_.stop();
    }
}

void MotionControl::SendSetPoints(const MotorSetPoints& points) {
    lastSent_ = points;
    const LinkResult result = SendMoving(points);
    if (!result.Ok())
        emit SendFailed(result);
}

// To the target in force, remembered as a place the next stop must reach.
LinkResult MotionControl::SendMoving(const MotorSetPoints& points) {
    lastMovingSend_ = clock_();
    LinkResult why;
    const std::optional<UdpEndpoint> endpoint = session_.UdpEndpointOf(target_, &why);
    if (!endpoint)
        return why;
    NoteMovedTo(*endpoint);
    return session_.SendUdpTo(MotorSetPointCommand(points.speed0, points.acceleration0,
                                                   points.speed1, points.acceleration1),
                              *endpoint);
}

void MotionControl::NoteMovedTo(const UdpEndpoint& endpoint) {
    AddOnce(moved_, endpoint);
}

// Over the serial port when it is open, to the target in force and to every endpoint that
// got motion. The result is the target's, or, when the target has no endpoint now (a look-up
// under way, a half-typed address), that of an endpoint the stop did reach.
LinkResult MotionControl::SendStopOnce() {
    const std::string& stop = StopBytes();
    session_.SendSerial(stop);
    LinkResult result;
    const std::optional<UdpEndpoint> target = session_.UdpEndpointOf(target_, &result);
    std::vector<UdpEndpoint> endpoints = stopping_;
    for (const UdpEndpoint& endpoint : moved_)
        AddOnce(endpoints, endpoint);
    if (target)
        AddOnce(endpoints, *target);
    std::optional<LinkResult> reachedElsewhere;
    for (const UdpEndpoint& endpoint : endpoints) {
        const LinkResult sent = session_.SendUdpTo(stop, endpoint);
        if (target && endpoint == *target)
            result = sent;
        else if (sent.Ok() && !reachedElsewhere)
            reachedElsewhere = sent;
        if (sent.Ok())
            std::erase(moved_, endpoint);
    }
    if (!target && reachedElsewhere)
        result = *reachedElsewhere;
    if (!result.Ok())
        emit StopNotSent(result);
    return result;
}

} // namespace torvane

#include "session/moc_motion_control.cpp"
