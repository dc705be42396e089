// The robot's UDP socket: takes datagrams from anyone and sends telemetry as single
// datagrams. Knows nothing of frames or of the simulation.
#pragma once

#include "robot/endpoint.h"

#include <QByteArray>
#include <QObject>
#include <QUdpSocket>

namespace torvane::robot {

class UdpLink : public QObject {
    Q_OBJECT

public:
    explicit UdpLink(QObject* parent = nullptr);

    // Binds the port for this process alone (no address reuse), so a second robot or any
    // other holder of the port makes it fail. Returns what went wrong, empty on success.
    QString Bind(const QHostAddress& address, quint16 port);

    quint16 LocalPort() const { return socket_.localPort(); }

    // Fire and forget: a datagram that cannot go now is dropped, as on a real network.
    void Send(const QByteArray& payload, const Endpoint& to);

signals:
    void DatagramReceived(const QByteArray& payload, const torvane::robot::Endpoint& from);

private:
    void ReadPending();

    QUdpSocket socket_;
};

} // namespace torvane::robot
