// The console's UDP socket: listens on one port, pushes each datagram it receives in
// DatagramReceived(), and sends the console's messages from that same port. No widgets: it
// reports through return values and signals, never exceptions.
#pragma once

#include "links/link_result.h"
#include "links/target_resolver.h"
#include "links/udp_errors.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

// Where a datagram goes: the address a target text came to, and its port.
struct UdpEndpoint {
    QHostAddress address;
    quint16 port = 0;

    bool operator==(const UdpEndpoint& other) const {
        return port == other.port && address.isEqual(other.address);
    }
    // "address:port", for reports.
    std::string Text() const;
};

class UdpLink : public QObject {
    Q_OBJECT
public:
    explicit UdpLink(QObject* parent = nullptr);

    // Creates an IPv4 socket that allows broadcast and binds it, unshared, to
    // interfaceAddress:port (port 0 lets the system choose). On failure returns false and
    // raises nothing; the socket then stays here, closed. Callers read Listening() instead.
    bool ListenOn(quint16 port, const QString& interfaceAddress);

    // Why the last ListenOn failed, as the socket reported it: AddressInUseError when another
    // program holds the port, SocketAccessError when the port needs privileges, and so on;
    // UnknownSocketError with no text after one that succeeded.
    QAbstractSocket::SocketError ListenError() const { return listenError_; }
    QString ListenErrorText() const { return listenErrorText_; }

    bool SocketCreated() const;    // true from the first ListenOn on, even when the bind failed
    bool Listening() const;        // bound and open
    quint16 LocalPort() const;     // the bound port, 0 when not listening
    int ReceiveBufferSize() const; // kernel receive buffer in bytes, as the kernel reports it

    // Sends `text` as one datagram to "host:port" from the listening socket, never waiting.
    // Without a socket nothing is checked or sent (NoSocket). Otherwise a port text that is not
    // an integer is InvalidPortText and an empty text EmptyMessage; a closed socket is
    // SocketClosed; a host name whose look-up is under way is HostLookingUp, one that gave no
    // IPv4 address HostNotFound; all of them send nothing. A tolerated send failure drops the
    // datagram (Ok, 0 bytes); a datagram this machine refuses to send (a firewall rule) is
    // dropped as SendRefused, naming `address`, and the socket stays open; any other failure
    // closes the socket (SocketClosed).
    LinkResult SendDatagram(std::string_view text, const QString& address);
    // The endpoint "host:port" names now, never waiting; `why` (when given) is set to the
    // failure as SendDatagram would report it (NoSocket, InvalidPortText, SocketClosed,
    // HostLookingUp, HostNotFound) when there is none.
    std::optional<UdpEndpoint> Endpoint(const QString& address, LinkResult* why = nullptr);
    // Sends `text` to an endpoint found before (a robot whose target text has changed since),
    // with SendDatagram's results but for the target's own.
    LinkResult SendDatagramTo(std::string_view text, const UdpEndpoint& to);
    // Starts looking up a host name now, so the first send to it need not find it unknown.
    void ResolveHost(const QString& host);
    TargetResolver& Resolver() { return resolver_; }

signals:
    // One datagram as it came, a zero-byte one included.
    void DatagramReceived(const QByteArray& payload, const QHostAddress& sender,
                          quint16 senderPort);
    void Closed(); // the socket has closed after an error

private:
    void OnReadyRead();
    void OnQueuedRound();
    LinkResult Write(std::string_view text, const UdpEndpoint& to, const std::string& name);
    SocketFailure HandleFailure(QAbstractSocket::SocketError error, int systemError);
    void GrowReceiveBuffer();

    QUdpSocket socket_{this};
    TargetResolver resolver_{this};
    bool socketCreated_ = false;
    QAbstractSocket::SocketError listenError_ = QAbstractSocket::UnknownSocketError;
    QString listenErrorText_;
    int receiveBufferBytes_ = 0; // read back once after binding
    std::vector<char> receiveBuffer_;
    bool pushing_ = false;     // inside OnReadyRead
    bool roundQueued_ = false; // an OnQueuedRound waits in the event queue
};

} // namespace torvane
