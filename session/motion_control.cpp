#include "session/motion_control.h"

#include "channels/messages.h"
#include "session/console_session.h"

namespace torvane {

MotionControl::MotionControl(ConsoleSession& session, QObject* parent)
    : QObject(parent), session_(session) {
    steady_.setInterval(interval_);
    steady_.setTimerType(Qt::PreciseTimer);
    steady_.callOnTimeout(this, &MotionControl::Tick);
}

MotionControl::~MotionControl() {
    if (mayBeMoving_ || driving_)
        SendStopOnce();
}

void MotionControl::SetTarget(const QString& target) {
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

void MotionControl::SetGoRepeat(bool on) {
    goRepeat_ = on;
    if (!on)
        goPoints_.reset();
}

LinkResult MotionControl::Go(const MotorSetPoints& setPoints) {
    latched_ = false;
    stopRepeatsLeft_ = 0;
    mayBeMoving_ = true;
    const LinkResult result =
        session_.SendUdp(MotorSetPointCommand(setPoints.speed0, setPoints.acceleration0,
                                              setPoints.speed1, setPoints.acceleration1),
                         target_);
    if (goRepeat_) {
        goPoints_ = setPoints;
        if (!driving_)
            steady_.start(); // the heartbeat counts from this send
    } else if (!driving_) {
        steady_.stop();
    }
    return result;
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
    Apply();
}

LinkResult MotionControl::Stop(StopCause cause) {
    driving_ = false;
    latched_ = true;
    mayBeMoving_ = false;
    goPoints_.reset();
    lastSent_.reset();
    if (cause == StopCause::Operator || cause == StopCause::Closing)
        enabled_ = false;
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
    return enabled_ && !latched_ && (keys_.Any() || deadMan_);
}

// Keys win over the stick; fine moves are a keyboard matter.
MotorSetPoints MotionControl::Wanted() const {
    if (keys_.Any())
        return MixDrive(DemandFromKeys(keys_), limits_, fine_ ? kFineDriveScale : 1.0);
    return MixDrive(stick_, limits_, 1.0);
}

void MotionControl::Apply() {
    if (Held()) {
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

void MotionControl::Tick() {
    if (driving_) {
        SendSetPoints(Wanted());
    } else if (goPoints_) {
        const LinkResult result =
            session_.SendUdp(MotorSetPointCommand(goPoints_->speed0, goPoints_->acceleration0,
                                                  goPoints_->speed1, goPoints_->acceleration1),
                             target_);
        if (!result.Ok())
            emit SendFailed(result);
    } else if (stopRepeatsLeft_ > 0) {
        --stopRepeatsLeft_;
        SendStopOnce();
        if (stopRepeatsLeft_ == 0) {
            steady_.stop();
            emit StopRepeatsEnded();
        }
    } else {
        steady_.stop();
    }
}

void MotionControl::SendSetPoints(const MotorSetPoints& points) {
    lastSent_ = points;
    const LinkResult result =
        session_.SendUdp(MotorSetPointCommand(points.speed0, points.acceleration0, points.speed1,
                                              points.acceleration1),
                         target_);
    if (!result.Ok())
        emit SendFailed(result);
}

LinkResult MotionControl::SendStopOnce() {
    const LinkResult result = session_.SendStop(target_);
    if (!result.Ok())
        emit StopNotSent(result);
    return result;
}

} // namespace torvane

#include "session/moc_motion_control.cpp"
