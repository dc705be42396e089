/*
 * Turns held keys or a stick into motor set-points sent over UDP. Every input change goes through
 * Apply, which sends a changed demand at once and leaves repeats to the steady timer. When nothing
 * is held any more, it sends one stop and falls silent. The session is held by reference and must
 * outlive this object, since the destructor may still send that stop.
 */
#include "session/drive_control.h"

#include "channels/messages.h"
#include "session/console_session.h"

namespace torvane {

DriveControl::DriveControl(ConsoleSession& session, QObject* parent)
    : QObject(parent), session_(session), limits_([] { return DriveLimits{}; }),
      target_([] { return QString(); }) {
    steady_.setInterval(kDefaultInterval);
    steady_.setTimerType(Qt::PreciseTimer);
    steady_.callOnTimeout(this, [this] {
        if (driving_)
            SendSetPoints(Wanted());
    });
}

DriveControl::~DriveControl() {
    ReleaseAll();
}

// An empty function is replaced by a default, so Wanted can call the source without checking it.
void DriveControl::SetLimitsSource(std::function<DriveLimits()> limits) {
    limits_ = limits ? std::move(limits) : [] { return DriveLimits{}; };
}

void DriveControl::SetTargetSource(std::function<QString()> target) {
    target_ = target ? std::move(target) : [] { return QString(); };
}

void DriveControl::SetInterval(std::chrono::milliseconds interval) {
    steady_.setInterval(interval);
}

void DriveControl::SetEnabled(bool on) {
    enabled_ = on;
    Apply();
}

void DriveControl::SetKeys(const DriveKeys& keys, bool fine) {
    keys_ = keys;
    fine_ = fine;
    Apply();
}

void DriveControl::SetStick(const DriveDemand& demand, bool deadManHeld) {
    stick_ = demand;
    deadMan_ = deadManHeld;
    Apply();
}

void DriveControl::ReleaseAll() {
    keys_ = {};
    fine_ = false;
    stick_ = {};
    deadMan_ = false;
    Apply();
}

// Ends driving without sending a stop, unlike SetEnabled(false). Keys and stick are kept, so
// enabling again while one is held resumes driving.
void DriveControl::Disengage() {
    enabled_ = false;
    driving_ = false;
    lastSent_.reset();
    steady_.stop();
}

// Only the dead-man switch counts for the stick: held with the stick centred, it still keeps
// set-points flowing.
bool DriveControl::Held() const {
    return enabled_ && (keys_.Any() || deadMan_);
}

// Keys win over the stick; fine moves are a keyboard matter.
MotorSetPoints DriveControl::Wanted() const {
    if (keys_.Any())
        return MixDrive(DemandFromKeys(keys_), limits_(), fine_ ? kFineDriveScale : 1.0);
    return MixDrive(stick_, limits_(), 1.0);
}

void DriveControl::Apply() {
    if (Held()) {
        const MotorSetPoints wanted = Wanted();
        // A call that changes nothing, such as a repeated key event, sends nothing here. After a
        // stop lastSent_ is empty and so differs from any demand.
        if (!driving_ || wanted != lastSent_) {
            driving_ = true;
            SendSetPoints(wanted);
            steady_.start(); // the steady rate counts from this send
        }
        return;
    }
    if (!driving_)
        return;
    // The state is cleared before sending, so a slot that calls back in during the signals below
    // finds driving already over and no second stop goes out.
    driving_ = false;
    lastSent_.reset();
    steady_.stop();
    // The stop goes to an open serial port as well as over UDP, while set-points use UDP alone.
    const LinkResult result = session_.SendStop(target_());
    if (!result.Ok())
        emit SendFailed(result);
    emit StoppedByRelease();
}

void DriveControl::SendSetPoints(const MotorSetPoints& points) {
    lastSent_ = points;
    const LinkResult result =
        session_.SendUdp(MotorSetPointCommand(points.speed0, points.acceleration0, points.speed1,
                                              points.acceleration1),
                         target_());
    if (!result.Ok())
        emit SendFailed(result);
}

} // namespace torvane
