// The UDP link over QUdpSocket.
#include "links/udp_link.h"

#include "links/target_address.h"
#include "platform/socket_options.h"

#include <QMetaObject>
#include <QNetworkProxy>
#include <QScopedValueRollback>
#include <QVariant>

#include <cerrno>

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
    // The robot is reached directly: a proxy the system names (SOCKS, the one kind that carries
    // UDP) is never the way to it, and asking the system for one (libproxy, at the bind) held
    // up the window's first frame by some 5 ms.
    socket_.setProxy(QNetworkProxy::NoProxy);
    connect(&socket_, &QUdpSocket::readyRead, this, &UdpLink::OnReadyRead);
}

bool UdpLink::ListenOn(quint16 port, const QString& interfaceAddress) {
    socket_.abort();
    socketCreated_ = true;
    listenError_ = QAbstractSocket::UnknownSocketError;
    listenErrorText_.clear();

    QHostAddress address;
    if (!address.setAddress(interfaceAddress) ||
        address.protocol() != QAbstractSocket::IPv4Protocol) {
        listenError_ = QAbstractSocket::UnsupportedSocketOperationError;
        listenErrorText_ = QStringLiteral("%1 is not an IPv4 address").arg(interfaceAddress);
        return false;
    }
    // Not shared: a port that another socket holds must make the bind fail.
    if (!socket_.bind(address, port, QAbstractSocket::DontShareAddress)) {
        listenError_ = socket_.error();
        listenErrorText_ = socket_.errorString();
        return false;
    }

    if (!platform::EnableBroadcast(socket_.socketDescriptor())) {
        listenError_ = QAbstractSocket::UnsupportedSocketOperationError;
        listenErrorText_ = QStringLiteral("broadcast could not be enabled");
        socket_.abort();
        return false;
    }
    GrowReceiveBuffer();
    receiveBufferBytes_ =
        socket_.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
    return true;
}

void UdpLink::GrowReceiveBuffer() {
    // A privileged process may pass the system's cap; anyone else falls back to the capped
    // request.
    if (!platform::ForceReceiveBuffer(socket_.socketDescriptor(), kReceiveBufferRequestBytes))
        socket_.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                kReceiveBufferRequestBytes);
}

bool UdpLink::SocketCreated() const {
    return socketCreated_;
}

bool UdpLink::Listening() const {
    return socket_.state() == QAbstractSocket::BoundState;
}

quint16 UdpLink::LocalPort() const {
    return Listening() ? socket_.localPort() : 0;
}

int UdpLink::ReceiveBufferSize() const {
    return Listening() ? receiveBufferBytes_ : 0;
}

void UdpLink::OnReadyRead() {
    // A receiver that runs a nested event loop (a modal box) can bring a queued round in here;
    // the round under way goes on when the receiver returns, so datagrams keep their order.
    if (pushing_)
        return;
    const QScopedValueRollback pushing(pushing_, true);
    // One system call per datagram: read into a buffer that holds any datagram, rather than
    // asking for the size first.
    receiveBuffer_.resize(kMaxDatagramBytes);
    for (int i = 0; i < kMaxDatagramsPerNotification; ++i) {
        // A receiver may have closed the socket in the meantime.
        if (!Listening())
            return;
        // Every round reads at least once, even when nothing seems to wait: Qt takes only a read
        // as the answer to its notification, and without one it raises no further notification
        // (a queued round may have taken the datagram that this notification announced).
        const bool waiting = socket_.hasPendingDatagrams();
        if (i > 0 && !waiting)
            return;
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 read =
            socket_.readDatagram(receiveBuffer_.data(), kMaxDatagramBytes, &sender, &senderPort);
        if (read < 0 && !waiting)
            return; // nothing was there
        if (read < 0) {
            const int systemError = errno; // Qt's error alone is too coarse; take errno at once
            HandleFailure(socket_.error(), systemError);
            return;
        }
        emit DatagramReceived(QByteArray(receiveBuffer_.data(), read), sender, senderPort);
    }
    // Datagrams are left. Qt would raise a fresh notification, but not after a receiver ran a
    // nested event loop while datagrams came: Qt then holds its notification back until the
    // next read, which would never come. So the next round is queued here. One queued round at
    // a time: the event loop runs every queued call before it looks at its timers, and under a
    // flood each notification would otherwise add one more.
    if (Listening() && socket_.hasPendingDatagrams() && !roundQueued_) {
        roundQueued_ = true;
        QMetaObject::invokeMethod(this, &UdpLink::OnQueuedRound, Qt::QueuedConnection);
    }
}

void UdpLink::OnQueuedRound() {
    roundQueued_ = false;
    OnReadyRead();
}

void UdpLink::ResolveHost(const QString& host) {
    resolver_.Resolve(host);
}

std::string UdpEndpoint::Text() const {
    return address.toString().toStdString() + ':' + std::to_string(port);
}

LinkResult UdpLink::SendDatagram(std::string_view text, const QString& address) {
    if (!socketCreated_)
        return {LinkError::NoSocket, {}};
    const std::string addressText = address.toStdString();
    if (!ParseTargetAddress(addressText))
        return {LinkError::InvalidPortText, std::string(TargetPortText(addressText))};
    if (text.empty())
        return {LinkError::EmptyMessage, {}};
    LinkResult why;
    const std::optional<UdpEndpoint> destination = Endpoint(address, &why);
    if (!destination)
        return why;
    return Write(text, *destination, addressText);
}

std::optional<UdpEndpoint> UdpLink::Endpoint(const QString& address, LinkResult* why) {
    LinkResult unused;
    LinkResult& failure = why ? *why : unused;
    if (!socketCreated_) {
        failure = {LinkError::NoSocket, {}};
        return std::nullopt;
    }
    const std::string addressText = address.toStdString();
    const std::optional<TargetEndpoint> target = ParseTargetAddress(addressText);
    if (!target) {
        failure = {LinkError::InvalidPortText, std::string(TargetPortText(addressText))};
        return std::nullopt;
    }
    if (!Listening()) {
        failure = {LinkError::SocketClosed, {}};
        return std::nullopt;
    }
    const QString host = QString::fromStdString(target->host);
    const std::optional<QHostAddress> destination = resolver_.AddressOf(host);
    // Linux would deliver a datagram for 0.0.0.0 to this host: never a robot.
    if (!destination || *destination == QHostAddress(QHostAddress::AnyIPv4)) {
        failure = {!destination && resolver_.LookingUp() ? LinkError::HostLookingUp
                                                         : LinkError::HostNotFound,
                   target->host};
        return std::nullopt;
    }
    return UdpEndpoint{*destination, target->port};
}

LinkResult UdpLink::SendDatagramTo(std::string_view text, const UdpEndpoint& to) {
    if (!socketCreated_)
        return {LinkError::NoSocket, {}};
    if (text.empty())
        return {LinkError::EmptyMessage, {}};
    if (!Listening())
        return {LinkError::SocketClosed, {}};
    return Write(text, to, to.Text());
}

LinkResult UdpLink::Write(std::string_view text, const UdpEndpoint& to, const std::string& name) {
    const qint64 sent =
        socket_.writeDatagram(text.data(), static_cast<qint64>(text.size()), to.address, to.port);
    if (sent < 0) {
        const int systemError = errno; // Qt's error alone is too coarse; take errno at once
        const SocketFailure failure = HandleFailure(socket_.error(), systemError);
        if (failure == SocketFailure::Refused)
            return {LinkError::SendRefused, name};
        if (failure == SocketFailure::Fatal)
            return {LinkError::SocketClosed, {}};
        return {};
    }
    return {LinkError::None, {}, sent};
}

// Only a fatal failure closes the socket; the caller learns which kind it was.
SocketFailure UdpLink::HandleFailure(QAbstractSocket::SocketError error, int systemError) {
    const SocketFailure failure = ClassifySocketFailure(error, systemError);
    if (failure == SocketFailure::Fatal) {
        socket_.abort();
        emit Closed();
    }
    return failure;
}

} // namespace torvane

#include "links/moc_udp_link.cpp"
