/*
 * Wraps one UDP socket: Bind starts listening, Send writes a datagram to a given endpoint, and
 * arriving datagrams are emitted whole with their sender, so a receiver can answer to that
 * address.
 */
#include "robot/udp_link.h"

#include <QNetworkDatagram>

namespace torvane::robot {

UdpLink::UdpLink(QObject* parent) : QObject(parent) {
    connect(&socket_, &QUdpSocket::readyRead, this, &UdpLink::ReadPending);
}

QString UdpLink::Bind(const QHostAddress& address, quint16 port) {
    // Without sharing, a second program on the same address and port gets an error rather than
    // taking part of the traffic.
    if (socket_.bind(address, port, QAbstractSocket::DontShareAddress))
        return {};
    if (socket_.error() == QAbstractSocket::AddressInUseError)
        return QStringLiteral("UDP port %1 on %2 is already in use")
            .arg(port)
            .arg(address.toString());
    return QStringLiteral("cannot listen on UDP %1:%2: %3")
        .arg(address.toString())
        .arg(port)
        .arg(socket_.errorString());
}

void UdpLink::Send(const QByteArray& payload, const Endpoint& to) {
    socket_.writeDatagram(payload, to.address, to.port);
}

void UdpLink::ReadPending() {
    // Empties the queue, because Qt does not signal readyRead for later datagrams while one is
    // left unread.
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_.receiveDatagram();
        if (!datagram.isValid())
            return;
        emit DatagramReceived(
            datagram.data(),
            Endpoint{datagram.senderAddress(), static_cast<quint16>(datagram.senderPort())});
    }
}

} // namespace torvane::robot

#include "robot/moc_udp_link.cpp"
