// The console session: the links and what they receive and send. It owns the serial and UDP
// links and the UDP sender check, and feeds one TrafficPipeline (decoders, counts, health,
// freshness) with what the links receive and what goes out on them; it knows no widgets and
// passes on the pipeline's three signals: what was received, decoded and sent, in that order.
#pragma once

#include "links/link_result.h"
#include "links/serial_port_link.h"
#include "links/udp_link.h"
#include "session/serial_reconnect.h"
#include "session/traffic.h"
#include "session/traffic_pipeline.h"

#include <QHostAddress>
#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

namespace torvane {

class ConsoleSession : public QObject {
    Q_OBJECT
public:
    explicit ConsoleSession(QObject* parent = nullptr);
    ~ConsoleSession() override;

    // The clock that stamps live chunks and sent messages; tests pass their own.
    void SetClock(std::function<TrafficTime()> clock);
    TrafficTime Now() const { return pipeline_.Now(); }

    // The traffic of the links: decoders, counters, health and freshness.
    const TrafficPipeline& Traffic() const { return pipeline_; }

    // The one entry for received bytes: what the links receive goes through it (see
    // TrafficPipeline::Ingest). A UDP chunk whose sender the sender check refuses is reported
    // as ignored and not decoded.
    void Ingest(Link link, const QByteArray& bytes, TrafficTime time, const UdpSender& sender = {});

    // Both decoders give up the frame under way, so the next channel letter starts a frame.
    // A new session's decoders start inside a frame (see TChannels).
    void DropFramesUnderWay() { pipeline_.DropFramesUnderWay(); }

    // Serial link.
    LinkResult OpenSerial(const QString& device);
    void CloseSerial();
    bool SerialOpen() const { return serial_.Active(); }
    QString SerialDevice() const { return serial_.Device(); }

    // When on (off by default), a lost serial device is waited for and reopened when it comes
    // back as itself (see SerialReconnect). Turning it off, CloseSerial and opening another
    // device end the waiting.
    void SetSerialReconnect(bool on);
    bool SerialWaitingForDevice() const { return serialReconnect_.Waiting(); }
    // How often a lost device is looked for; a second unless set.
    void SetSerialRetryInterval(std::chrono::milliseconds interval);

    // UDP link. Listening closes the socket there was first, so it also changes the port; a
    // failed bind leaves the socket closed. After a network error closed the socket, it listens
    // again by itself on the same port, once a second until it can (UdpReopened).
    bool ListenUdp(quint16 port, const QString& interfaceAddress);
    bool UdpSocketCreated() const { return udp_.SocketCreated(); }
    bool UdpListening() const { return udp_.Listening(); }
    // Why the last ListenUdp failed (see UdpLink::ListenError).
    QAbstractSocket::SocketError UdpListenError() const { return udp_.ListenError(); }
    QString UdpListenErrorText() const { return udp_.ListenErrorText(); }
    quint16 UdpLocalPort() const { return udp_.LocalPort(); }
    int UdpReceiveBufferSize() const { return udp_.ReceiveBufferSize(); }

    // The sender check follows the "UDP Send IP" text: one robot named by its dotted address
    // is the only sender decoded. Whether that address is a subnet broadcast of this machine
    // (which accepts every sender) is learnt here, and learnt again, at most once a second,
    // while datagrams are being ignored: a network that comes up after the text was set
    // brings its broadcast address along.
    void SetUdpTargetHost(const QString& hostText);
    const std::optional<QHostAddress>& RequiredUdpSender() const { return requiredSender_; }
    // Where the broadcast addresses of this machine come from; tests pass their own. Empty:
    // LocalBroadcastAddresses.
    using BroadcastAddressSource = std::function<QList<QHostAddress>()>;
    void SetBroadcastAddressSource(BroadcastAddressSource source);

    // Sends `bytes` as one datagram to "host:port" (see UdpLink::SendDatagram); never waits: a
    // host name is looked up in the background once per SetUdpTargetHost.
    LinkResult SendUdp(std::string_view bytes, const QString& targetAddress);
    // The endpoint "host:port" names now, never waiting, or nullopt with `why` set (see
    // UdpLink::Endpoint); and a datagram to an endpoint found before.
    std::optional<UdpEndpoint> UdpEndpointOf(const QString& targetAddress,
                                             LinkResult* why = nullptr);
    LinkResult SendUdpTo(std::string_view bytes, const UdpEndpoint& to);
    // Queues `bytes` for the serial port when it is open, never waiting; false when it is not.
    // A device that takes no bytes raises SerialStalled and drops what it cannot queue.
    bool SendSerial(std::string_view bytes);
    // The stop set-points on every open link: over the serial port when it is open, and by UDP.
    // The result is the UDP send's; one that did not go out says why (see LinkError).
    LinkResult SendStop(const QString& targetAddress);
    // Raw text: to the serial port when it is open, then by UDP once a socket was made.
    LinkResult SendRaw(std::string_view text, const QString& targetAddress);

    // The pipeline's, for the links' traffic (see TrafficPipeline).
    const TChannels& Decoder(Link link) const { return pipeline_.Decoder(link); }
    const LinkCounters& Counters(Link link) const { return pipeline_.Counters(link); }
    void SetStaleAfter(TrafficClock::duration staleAfter) { pipeline_.SetStaleAfter(staleAfter); }
    LinkHealthReport Health(Link link, TrafficTime now) const {
        return pipeline_.Health(link, now);
    }
    bool ChannelStale(char channel, TrafficTime now) const {
        return pipeline_.ChannelStale(channel, now);
    }

signals:
    // The pipeline's signals, passed on.
    void ChunkReceived(const torvane::ReceivedChunk& chunk);
    void FrameDecoded(const torvane::DecodedFrame& frame);
    void MessageSent(const torvane::SentMessage& message);
    void SerialLost(const QString& device);    // the device failed or vanished; the port is closed
    void UdpClosed();                          // the socket closed after a network error
    void UdpReopened(quint16 port);            // ...and listens again
    void SerialStalled(const QString& device); // the device takes no bytes; text is dropped
    // Right after SerialLost when the device is waited for; then once it is back and open again.
    void SerialWaiting(const QString& device);
    void SerialReopened(const QString& device);

protected:
    // The pipeline's signals are passed on once someone listens to them here: a frame nobody
    // hears here costs no second signal.
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    void FollowListeners();
    bool RefusesSender(const UdpSender& sender);
    void LearnRequiredSender();
    void NoteSent(Link link, std::string_view bytes);
    void OnSerialLost();

    TrafficPipeline pipeline_;
    QMetaObject::Connection chunkForwarding_;
    QMetaObject::Connection frameForwarding_;
    QMetaObject::Connection sentForwarding_;
    SerialPortLink serial_;
    UdpLink udp_;
    std::optional<QHostAddress> requiredSender_;
    QString udpTargetHost_;
    BroadcastAddressSource broadcastAddresses_;
    TrafficTime senderLearnt_; // when requiredSender_ was last worked out
    SerialReconnect serialReconnect_{serial_};
    quint16 listenPort_ = 0;
    QString listenInterface_;
    QTimer udpReopen_;
};

} // namespace torvane
