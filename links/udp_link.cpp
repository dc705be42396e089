// The UDP link over QUdpSocket.
#include "links/udp_link.h"

#include "links/target_address.h"
#include "links/udp_errors.h"

#include <QVariant>

#include <cerrno>
#include <stdexcept>

#include <sys/socket.h>

namespace torvane {

namespace {

// The default receive buffer holds only about 256 small datagrams: at 5,000 datagrams/s a
// 50 ms stall of the window already loses some. Linux caps a plain request at
// net.core.rmem_max and reports back twice what it keeps for data.
constexpr int kReceiveBufferRequestBytes = 4 * 1024 * 1024;

// Datagrams handed out per socket notification before the event loop gets a turn; the rest
// raise a fresh notification, so a flood cannot lock the window out.
constexpr int kMaxDatagramsPerNotification = 64;
// Larger than any UDP payload over IPv4, so no datagram is ever cut.
constexpr qint64 kMaxDatagramBytes = 65536;

} // namespace

UdpLink::UdpLink(QObject* parent) : QObject(parent) {
    connect(&socket_, &QUdpSocket::readyRead, this, &UdpLink::OnReadyRead);
}

bool UdpLink::ListenOn(quint16 port, const QString& interfaceAddress) {
    socket_.abort();
    socketCreated_ = true;

    QHostAddress address;
    if (!address.setAddress(interfaceAddress) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    // Not shared: a port that another socket holds must make the bind fail.
    if (!socket_.bind(address, port, QAbstractSocket::DontShareAddress))
        return false;

    const int enable = 1;
    if (::setsockopt(static_cast<int>(socket_.socketDescriptor()), SOL_SOCKET, SO_BROADCAST, &enable,
                     sizeof enable) != 0) {
        socket_.abort();
        return false;
    }
    GrowReceiveBuffer();
    receiveBufferBytes_ = socket_.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
    return true;
}

void UdpLink::GrowReceiveBuffer() {
    const int request = kReceiveBufferRequestBytes;
#ifdef SO_RCVBUFFORCE
    // Root (CAP_NET_ADMIN) may pass net.core.rmem_max; anyone else falls back to the capped request.
    if (::setsockopt(static_cast<int>(socket_.socketDescriptor()), SOL_SOCKET, SO_RCVBUFFORCE, &request,
                     sizeof request) == 0)
        return;
#endif
    socket_.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, request);
}

bool UdpLink::SocketCreated() const { return socketCreated_; }

bool UdpLink::Listening() const { return socket_.state() == QAbstractSocket::BoundState; }

quint16 UdpLink::LocalPort() const { return Listening() ? socket_.localPort() : 0; }

int UdpLink::ReceiveBufferSize() const { return Listening() ? receiveBufferBytes_ : 0; }

bool UdpLink::HasPendingDatagram() const { return Listening() && socket_.hasPendingDatagrams(); }

UdpLink::Datagram UdpLink::ReadDatagram() {
    Datagram datagram;
    if (!Listening())
        return datagram;
    // One system call per datagram: read into a buffer that holds any datagram, rather than
    // asking for the size first.
    receiveBuffer_.resize(kMaxDatagramBytes);
    ++readAttempts_;
    const qint64 read = socket_.readDatagram(receiveBuffer_.data(), kMaxDatagramBytes,
                                             &datagram.sender, &datagram.senderPort);
    if (read < 0) {
        const int systemError = errno; // Qt's error alone is too coarse; take errno at once
        datagram = {};
        HandleFailure(socket_.error(), systemError);
        return datagram;
    }
    datagram.payload.assign(receiveBuffer_.data(), static_cast<std::size_t>(read));
    return datagram;
}

void UdpLink::OnReadyRead() {
    for (int i = 0; i < kMaxDatagramsPerNotification && HasPendingDatagram(); ++i) {
        const std::uint64_t attemptsBefore = readAttempts_;
        try {
            emit Receive();
        } catch (...) {
            // Reporting the error is the window's business; reception must still go on.
            if (readAttempts_ == attemptsBefore)
                DiscardUnreadDatagram();
            throw;
        }
        // QUdpSocket raises no further notification until the waiting datagram is read. One
        // that its handler left behind is dropped, so it cannot stall every later one; and we
        // stop here rather than offer it again and again.
        if (readAttempts_ == attemptsBefore) {
            DiscardUnreadDatagram();
            return;
        }
    }
}

void UdpLink::DiscardUnreadDatagram() {
    if (!Listening())
        return;
    ++readAttempts_;
    if (socket_.readDatagram(nullptr, 0) < 0) {
        const int systemError = errno;
        HandleFailure(socket_.error(), systemError);
    }
}

qint64 UdpLink::SendDatagram(std::string_view text, const QString& address) {
    if (!socketCreated_)
        return 0;
    const TargetEndpoint target = ParseTargetAddress(address.toStdString());
    const QHostAddress destination = ResolveTargetHost(target.host);
    if (text.empty())
        throw std::runtime_error("Invalid buffersize 0 in Send");
    if (!Listening())
        return 0;
    // Linux would deliver a datagram for 0.0.0.0 to this host; a failed lookup must send
    // nothing, so the address is refused here as "address not available", a tolerated failure.
    if (destination == QHostAddress(QHostAddress::AnyIPv4))
        return 0;

    const qint64 sent =
        socket_.writeDatagram(text.data(), static_cast<qint64>(text.size()), destination, target.port);
    if (sent < 0) {
        const int systemError = errno; // Qt's error alone is too coarse; take errno at once
        HandleFailure(socket_.error(), systemError);
        return 0;
    }
    return sent;
}

void UdpLink::HandleFailure(QAbstractSocket::SocketError error, int systemError) {
    if (ClassifySocketFailure(error, systemError) == SocketFailure::Tolerated)
        return;
    socket_.abort();
    emit Closed();
}

} // namespace torvane
