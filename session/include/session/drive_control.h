// Driving the robot directly, with a dead-man rule. While a drive key or a stick with its
// dead-man button is held, the motor set-points go to the robot by UDP at once on every change
// and then at a steady rate; the moment nothing is held any more (keys released, dead-man let
// go, controller gone, focus lost, driving turned off, the console closing) the stop set-points
// go out on every open link. Without a key or the dead-man held, driving sends nothing but the
// stop set-points.
#pragma once

#include "channels/drive_mix.h"
#include "links/link_result.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace torvane {

class ConsoleSession;

class DriveControl : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultInterval{100};

    // Sends through `session` (not owned), which must outlive this.
    explicit DriveControl(ConsoleSession& session, QObject* parent = nullptr);
    // The console closing is letting go too.
    ~DriveControl() override;

    // Where the top speeds and accelerations come from, read at every send, and the "host:port"
    // the set-points go to.
    void SetLimitsSource(std::function<DriveLimits()> limits);
    void SetTargetSource(std::function<QString()> target);
    // The steady rate's period.
    void SetInterval(std::chrono::milliseconds interval);

    void SetEnabled(bool on);
    bool Enabled() const { return enabled_; }

    // The drive keys held now, and whether fine moves are asked for.
    void SetKeys(const DriveKeys& keys, bool fine);
    // A stick's demand and whether its dead-man button is held now.
    void SetStick(const DriveDemand& demand, bool deadManHeld);
    // Every key and the dead-man count as released.
    void ReleaseAll();
    // Turns driving off without a word of its own: for a caller that has just sent the stop.
    void Disengage();

    // Set-points are being sent: driving is on and a key or the dead-man is held.
    bool Driving() const { return driving_; }
    // The set-points sent last while driving.
    std::optional<MotorSetPoints> LastSent() const { return lastSent_; }

signals:
    // A send that failed; driving goes on trying at the steady rate.
    void SendFailed(const torvane::LinkResult& result);
    // The stop set-points went out because nothing is held any more.
    void StoppedByRelease();

private:
    bool Held() const;
    MotorSetPoints Wanted() const;
    void Apply();
    void SendSetPoints(const MotorSetPoints& points);

    ConsoleSession& session_;
    std::function<DriveLimits()> limits_;
    std::function<QString()> target_;
    QTimer steady_;
    bool enabled_ = false;
    DriveKeys keys_;
    bool fine_ = false;
    DriveDemand stick_;
    bool deadMan_ = false;
    bool driving_ = false;
    std::optional<MotorSetPoints> lastSent_;
};

} // namespace torvane
