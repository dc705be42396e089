// The running robot: the simulation, its links and the telemetry tick, on the Qt event loop.
#pragma once

#include "robot/endpoint.h"
#include "robot/frame_reader.h"
#include "robot/message_log.h"
#include "robot/options.h"
#include "robot/pty_link.h"
#include "robot/robot_simulation.h"
#include "robot/udp_link.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace torvane::robot {

class RobotNode : public QObject {
    Q_OBJECT

public:
    explicit RobotNode(const RobotOptions& options, QObject* parent = nullptr);

    // Opens the links the options ask for and starts sending telemetry. Returns what went
    // wrong, empty on success; after a failure nothing is left open.
    QString Start();

    // 0 without UDP; the port actually bound when the options asked for port 0.
    quint16 UdpPort() const;
    // Empty without a pseudo-terminal.
    QString PtyPath() const;
    // The console's address from the options until a datagram arrives, then its sender.
    const Endpoint& TelemetryTarget() const { return telemetryTarget_; }
    const RobotSimulation& Simulation() const { return simulation_; }

signals:
    // One line per received message, and one when telemetry changes destination.
    void LogLine(const QString& line);

private:
    void Tick();
    void HandleDatagram(const QByteArray& payload, const Endpoint& from);
    void HandlePtyBytes(const QByteArray& bytes);
    void Apply(const QString& source, const QByteArray& bytes, const std::vector<Frame>& frames,
               Remainder remainder);

    RobotOptions options_;
    RobotSimulation simulation_;
    // One reader per link, so a frame begun on one link is never completed by the other.
    FrameReader udpReader_;
    FrameReader ptyReader_;
    std::unique_ptr<UdpLink> udp_;
    std::unique_ptr<PtyLink> pty_;
    QTimer ticker_;
    Endpoint telemetryTarget_;
};

} // namespace torvane::robot
