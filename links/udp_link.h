// The console's UDP socket: listens on one port, hands each datagram to the window through
// Receive(), and sends the console's messages from that same port. No widgets: it reports
// through return values, exceptions and signals.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

class UdpLink : public QObject {
    Q_OBJECT
public:
    struct Datagram {
        std::string payload;
        QHostAddress sender;
        quint16 senderPort = 0;
    };

    explicit UdpLink(QObject* parent = nullptr);

    // Creates an IPv4 socket that allows broadcast and binds it, unshared, to
    // interfaceAddress:port (port 0 lets the system choose). On failure returns false and
    // raises nothing; the socket then stays here, closed. Callers read Listening() instead.
    bool ListenOn(quint16 port, const QString& interfaceAddress);

    bool SocketCreated() const; // true from the first ListenOn on, even when the bind failed
    bool Listening() const;     // bound and open
    quint16 LocalPort() const;  // the bound port, 0 when not listening
    int ReceiveBufferSize() const; // kernel receive buffer in bytes, as the kernel reports it

    bool HasPendingDatagram() const;
    // The next whole datagram; an empty payload when there is none or no open socket. A
    // zero-byte datagram also comes back empty and leaves the socket listening.
    Datagram ReadDatagram();

    // Sends `text` as one datagram to "host:port" from the listening socket; returns the bytes
    // sent or 0. Without a socket nothing is checked. Otherwise throws EConvertError for a port
    // text that is not an integer and std::runtime_error for an empty text; a closed socket or
    // a tolerated send failure drops the datagram; any other failure closes the socket.
    qint64 SendDatagram(std::string_view text, const QString& address);

signals:
    void Receive(); // once per waiting datagram; the handler calls ReadDatagram()
    void Closed();  // the socket has closed after an error

private:
    void OnReadyRead();
    void DiscardUnreadDatagram();
    void HandleFailure(QAbstractSocket::SocketError error, int systemError);
    void GrowReceiveBuffer();

    QUdpSocket socket_{this};
    bool socketCreated_ = false;
    int receiveBufferBytes_ = 0; // read back once after binding
    // Counts read attempts, so OnReadyRead can tell whether a Receive handler read.
    std::uint64_t readAttempts_ = 0;
    std::vector<char> receiveBuffer_;
};

} // namespace torvane
