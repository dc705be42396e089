// A UDP socket on loopback standing in for the robot: whatever the console sends to it lands
// here, and it sends to the console's listen port.
#pragma once

#include "harness/event_wait.h"

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <chrono>

namespace torvane::harness {

class RobotSocket {
public:
    RobotSocket() { socket.bind(QHostAddress::LocalHost, 0); }
    quint16 Port() const { return socket.localPort(); }

    // Waits for the next datagram; empty payload when none came in time.
    QNetworkDatagram Next(std::chrono::milliseconds timeout = 3000ms) {
        if (!WaitUntil([this] { return socket.hasPendingDatagrams(); }, timeout))
            return {};
        return socket.receiveDatagram();
    }

    bool NothingWithin(std::chrono::milliseconds time = 200ms) {
        return !WaitUntil([this] { return socket.hasPendingDatagrams(); }, time);
    }

    // Whether whatever arrives within `time` is `payload` again: a stop is repeated at the
    // drive rate, and a loaded machine may bring a repeat into any window however short.
    bool NothingElseWithin(const QByteArray& payload, std::chrono::milliseconds time) {
        bool onlyPayload = true;
        WaitUntil(
            [&] {
                while (socket.hasPendingDatagrams())
                    onlyPayload = socket.receiveDatagram().data() == payload && onlyPayload;
                return !onlyPayload;
            },
            time);
        return onlyPayload;
    }

    void SendTo(quint16 port, const QByteArray& payload) {
        socket.writeDatagram(payload, QHostAddress::LocalHost, port);
    }

    QUdpSocket socket;
};

} // namespace torvane::harness
