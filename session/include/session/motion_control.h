// The one owner of the robot's motion. Every command that can move the robot (Go, the drive
// keys, a stick with its dead-man button) and every way of stopping it (Stop, Escape, a let-go,
// driving turned off, closing, a quit request) passes through here, and one rule holds:
//
//   after any stop, no moving set-point leaves until a new, deliberate motion command
//   (Go, a drive key newly pressed, the dead-man newly pressed); and every stop goes to every
//   open link, and goes again at the drive rate for at least half a second.
//
// Where the stops go: to every UDP endpoint that received a moving set-point since a stop last
// reached it, and to the target in force; a new target while the robot may be moving is first
// a stop where it was. A steady send found later than kLateIntervals drive periods (the console
// itself was held up: a frozen desktop, a swap storm) is a let-go, not a resumed heartbeat: the
// robot may have stopped itself meanwhile. Set-point frames the operator sends by hand count
// too: a stop as Stop, a moving one as motion that Stop, closing and quitting stop.
//
// Driving follows the dead-man rule: while driving is on and a key or the dead-man is held, the
// set-points go out by UDP at once on every change and then at a steady rate; the moment nothing
// is held any more, that is a stop. Nothing here waits: sends are handed to the links, which
// never block.
#pragma once

#include "channels/drive_mix.h"
#include "channels/set_point_frames.h"
#include "links/link_result.h"
#include "links/udp_link.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace torvane {

class ConsoleSession;

// Why a stop went out; the window words its reports by it.
enum class StopCause {
    Operator, // Stop or Escape
    LetGo,    // the last drive key or the dead-man let go, or the window let go of them
    DriveOff, // driving turned off
    Closing,  // the console closing or quitting
    Retarget, // the robot's address changed while it may have been moving
    Stalled,  // the steady sends came too late: the console was held up
    HandSent, // the operator sent a stop set-point by hand
    RunEnded, // a run came to its end, or its runner ended it (see SequenceRunner)
};

class MotionControl : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultInterval{100};
    // However fast the drive rate, the stop is repeated at least this long.
    static constexpr std::chrono::milliseconds kStopRepeatSpan{500};
    // A steady send this many drive periods late (and at least kMinLateness) means the
    // console was held up.
    static constexpr int kLateIntervals = 3;
    static constexpr std::chrono::milliseconds kMinLateness{150};
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Sends through `session` (not owned), which must outlive this.
    explicit MotionControl(ConsoleSession& session, QObject* parent = nullptr);
    // Going away is a stop, whenever the robot may be moving.
    ~MotionControl() override;

    // State, set when it changes: the "host:port" the set-points go to (a change while the
    // robot may be moving stops it first, where it was), and the top speeds and accelerations,
    // held to what the message fields carry. True when `limits` had to be held.
    void SetTarget(const QString& target);
    bool SetLimits(const DriveLimits& limits);
    const DriveLimits& Limits() const { return limits_; }
    // The drive rate's period, and how long a stop is repeated (tests shorten both).
    void SetInterval(std::chrono::milliseconds interval);
    void SetStopRepeatSpan(std::chrono::milliseconds span);
    // The clock lateness is measured with; tests pass their own.
    void SetClock(Clock clock);
    // Go's set-points repeated at the drive rate until a stop, as a heartbeat for a robot that
    // stops on its own when set-points cease. Off unless set.
    void SetGoRepeat(bool on);
    bool GoRepeat() const { return goRepeat_; }

    // Go: `setPoints` by UDP, as they are (the fields' bytes, unheld). A new motion command.
    LinkResult Go(const MotorSetPoints& setPoints);

    // A run: armed deliberately (a new motion command), it puts set-points in force through
    // RunSetPoints until any stop, which disarms it; a let-go (ReleaseAll) is a stop while a
    // run is armed, and the drive keys and stick move nothing meanwhile. Go takes over from it.
    void BeginRun();
    bool RunArmed() const { return runArmed_; }
    // The run's set-points by UDP, at once: nullopt, and nothing sent, when no run is armed
    // (a stop ended it) or the send came too late (a stall, which stops).
    std::optional<LinkResult> RunSetPoints(const MotorSetPoints& setPoints);
    std::chrono::milliseconds Interval() const { return interval_; }
    const QString& Target() const { return target_; }

    // Driving on or off; turning it off is a stop when driving was under way.
    void SetEnabled(bool on);
    bool Enabled() const { return enabled_; }
    // The drive keys held now, and whether fine moves are asked for.
    void SetKeys(const DriveKeys& keys, bool fine);
    // A stick's demand and whether its dead-man button is held now.
    void SetStick(const DriveDemand& demand, bool deadManHeld);
    // Every key and the dead-man count as released: a let-go.
    void ReleaseAll();

    // The stop set-points on every open link, now and repeated; driving is turned off for an
    // operator's stop and for closing. The UDP send's result.
    LinkResult Stop(StopCause cause);

    // The operator sent set-point frames by hand (Send Raw, a channel/value frame) to the
    // target in force or over the serial port: a stop is Stop (HandSent); a moving one that
    // went out is motion that the next stop stops.
    void NoteHandSent(SetPointContent content, bool wentOut);

    // A moving set-point may have gone out since the last stop (Go or driving).
    bool MayBeMoving() const { return mayBeMoving_; }
    // Set-points are being sent: driving is on and a key or the dead-man is held.
    bool Driving() const { return driving_; }
    // A stop is still being repeated.
    bool StopRepeating() const { return stopRepeatsLeft_ > 0; }
    // The set-points sent last while driving.
    std::optional<MotorSetPoints> LastSent() const { return lastSent_; }

signals:
    // A moving send that failed; the steady rate goes on trying.
    void SendFailed(const torvane::LinkResult& result);
    // A stop went out on the open links; `udp` is what its UDP send came to (each repetition
    // that did not go out by UDP is reported too).
    void Stopped(torvane::StopCause cause, const torvane::LinkResult& udp);
    void StopNotSent(const torvane::LinkResult& udp);
    // The steady sends were found `late`; driving or Go's heartbeat stopped (Stalled).
    void StalledStop(std::chrono::milliseconds late);
    // The stop is no longer repeated.
    void StopRepeatsEnded();

private:
    bool Held() const;
    MotorSetPoints Wanted() const;
    void Apply();
    void SendSetPoints(const MotorSetPoints& points);
    LinkResult SendMoving(const MotorSetPoints& points);
    void NoteMovedTo(const UdpEndpoint& endpoint);
    LinkResult SendStopOnce();
    bool CaughtStalled();
    void Tick();

    ConsoleSession& session_;
    QString target_;
    DriveLimits limits_;
    std::chrono::milliseconds interval_{kDefaultInterval};
    std::chrono::milliseconds stopRepeatSpan_{kStopRepeatSpan};
    QTimer steady_;
    bool enabled_ = false;
    DriveKeys keys_;
    bool fine_ = false;
    DriveDemand stick_;
    bool deadMan_ = false;
    bool driving_ = false;
    // After a stop, what is still held counts only once pressed anew.
    bool latched_ = false;
    bool goRepeat_ = false;
    bool runArmed_ = false;
    std::optional<MotorSetPoints> goPoints_; // Go's set-points while they are repeated
    bool mayBeMoving_ = false;
    int stopRepeatsLeft_ = 0;
    std::optional<MotorSetPoints> lastSent_;
    // Endpoints a moving set-point reached since a stop last reached them, and those the stop
    // being repeated goes to.
    std::vector<UdpEndpoint> moved_;
    std::vector<UdpEndpoint> stopping_;
    Clock clock_ = [] { return std::chrono::steady_clock::now(); };
    std::chrono::steady_clock::time_point lastMovingSend_{};
};

} // namespace torvane
