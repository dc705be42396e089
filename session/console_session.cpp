#include "session/console_session.h"

#include "channels/messages.h"
#include "session/sender_check.h"

#include <chrono>
#include <utility>

namespace torvane {
namespace {

// How often the sender check may ask the system for its broadcast addresses again while it is
// ignoring datagrams.
constexpr std::chrono::seconds kSenderRelearnInterval{1};
// How often a UDP socket closed by a network error tries to listen again.
constexpr std::chrono::seconds kUdpReopenInterval{1};

QByteArray Bytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

ConsoleSession::ConsoleSession(QObject* parent)
    : QObject(parent), broadcastAddresses_(&LocalBroadcastAddresses) {
    pipeline_.SetDeviceWaitSource([this] { return serialReconnect_.Waiting(); });
    connect(&serial_, &SerialPortLink::Received, this,
            [this](const QByteArray& bytes) { Ingest(Link::Serial, bytes, Now()); });
    connect(&udp_, &UdpLink::DatagramReceived, this,
            [this](const QByteArray& payload, const QHostAddress& sender, quint16 port) {
                Ingest(Link::Udp, payload, Now(), UdpSender{sender, port});
            });
    connect(&serial_, &SerialPortLink::Lost, this, &ConsoleSession::OnSerialLost);
    connect(&serialReconnect_, &SerialReconnect::Reopened, this, [this](const QString& device) {
        pipeline_.LinkOpened(Link::Serial, Now());
        emit SerialReopened(device);
    });
    connect(&udp_, &UdpLink::Closed, this, [this] {
        pipeline_.LinkClosed(Link::Udp);
        udpReopen_.start();
        emit UdpClosed();
    });
    connect(&serial_, &SerialPortLink::WriteStalled, this,
            [this] { emit SerialStalled(serial_.Device()); });
    // So the next stop can go out, a socket closed by a network error listens again by itself.
    udpReopen_.setInterval(kUdpReopenInterval);
    udpReopen_.callOnTimeout(this, [this] {
        if (!udp_.ListenOn(listenPort_, listenInterface_))
            return;
        udpReopen_.stop();
        pipeline_.LinkOpened(Link::Udp, Now());
        emit UdpReopened(udp_.LocalPort());
    });
}

// The serial port closes with the link; nothing received after this point is handled.
ConsoleSession::~ConsoleSession() {
    serial_.ClosePort();
}

void ConsoleSession::connectNotify(const QMetaMethod&) {
    FollowListeners();
}

// Once set up, passing on stays: Qt may call this with its own lock held, where no connection
// may be made or undone.
void ConsoleSession::disconnectNotify(const QMetaMethod&) {}

// Passes on each of the pipeline's signals that has a listener here and is not passed on yet.
void ConsoleSession::FollowListeners() {
    const auto follow = [this](QMetaObject::Connection& forwarding, auto from, auto to) {
        if (!forwarding && isSignalConnected(QMetaMethod::fromSignal(to)))
            forwarding = connect(&pipeline_, from, this, to);
    };
    follow(chunkForwarding_, &TrafficPipeline::ChunkReceived, &ConsoleSession::ChunkReceived);
    follow(frameForwarding_, &TrafficPipeline::FrameDecoded, &ConsoleSession::FrameDecoded);
    follow(sentForwarding_, &TrafficPipeline::MessageSent, &ConsoleSession::MessageSent);
}

void ConsoleSession::SetClock(std::function<TrafficTime()> clock) {
    pipeline_.SetClock(std::move(clock));
}

void ConsoleSession::Ingest(Link link, const QByteArray& bytes, TrafficTime time,
                            const UdpSender& sender) {
    if (bytes.isEmpty())
        return;
    pipeline_.Ingest(link, bytes, time, sender, link == Link::Udp && RefusesSender(sender));
}

LinkResult ConsoleSession::OpenSerial(const QString& device) {
    serialReconnect_.WillOpen(device);
    const bool wasOpen = serial_.Active();
    serial_.SetDevice(device);
    const LinkResult result = serial_.OpenPort();
    if (result.Ok() && !wasOpen) {
        serialReconnect_.Opened(device);
        pipeline_.LinkOpened(Link::Serial, Now());
    }
    return result;
}

void ConsoleSession::CloseSerial() {
    serialReconnect_.Cancel();
    serial_.ClosePort();
    pipeline_.LinkClosed(Link::Serial);
}

void ConsoleSession::SetSerialReconnect(bool on) {
    serialReconnect_.SetEnabled(on);
}

void ConsoleSession::SetSerialRetryInterval(std::chrono::milliseconds interval) {
    serialReconnect_.SetInterval(interval);
}

// Bytes after a reopen do not continue the frame that was under way when the device went.
void ConsoleSession::OnSerialLost() {
    pipeline_.DropFrameUnderWay(Link::Serial);
    pipeline_.LinkLost(Link::Serial);
    emit SerialLost(serial_.Device());
    if (serialReconnect_.Lost())
        emit SerialWaiting(serialReconnect_.Identity().device);
}

bool ConsoleSession::ListenUdp(quint16 port, const QString& interfaceAddress) {
    udpReopen_.stop();
    const bool listening = udp_.ListenOn(port, interfaceAddress);
    // A port the system chose is kept, so a reopen listens where the robot sends.
    listenPort_ = listening ? udp_.LocalPort() : port;
    listenInterface_ = interfaceAddress;
    if (listening)
        pipeline_.LinkOpened(Link::Udp, Now());
    else
        pipeline_.LinkClosed(Link::Udp);
    return listening;
}

void ConsoleSession::SetUdpTargetHost(const QString& hostText) {
    udpTargetHost_ = hostText;
    udp_.ResolveHost(hostText);
    LearnRequiredSender();
}

void ConsoleSession::SetBroadcastAddressSource(BroadcastAddressSource source) {
    broadcastAddresses_ =
        source ? std::move(source) : BroadcastAddressSource(&LocalBroadcastAddresses);
}

void ConsoleSession::LearnRequiredSender() {
    requiredSender_ = RequiredSender(udpTargetHost_, broadcastAddresses_());
    senderLearnt_ = Now();
}

// A sender that is not the required one is checked once more against what this machine's
// networks are now, at most once a second.
bool ConsoleSession::RefusesSender(const UdpSender& sender) {
    const auto refuses = [&] {
        return requiredSender_ &&
               !sender.address.isEqual(*requiredSender_, QHostAddress::TolerantConversion);
    };
    if (!refuses())
        return false;
    if (Now() - senderLearnt_ < kSenderRelearnInterval)
        return true;
    LearnRequiredSender();
    return refuses();
}

LinkResult ConsoleSession::SendUdp(std::string_view bytes, const QString& targetAddress) {
    const LinkResult result = udp_.SendDatagram(bytes, targetAddress);
    if (result.Ok() && result.bytes > 0)
        NoteSent(Link::Udp, bytes);
    return result;
}

std::optional<UdpEndpoint> ConsoleSession::UdpEndpointOf(const QString& targetAddress,
                                                         LinkResult* why) {
    return udp_.Endpoint(targetAddress, why);
}

LinkResult ConsoleSession::SendUdpTo(std::string_view bytes, const UdpEndpoint& to) {
    const LinkResult result = udp_.SendDatagramTo(bytes, to);
    if (result.Ok() && result.bytes > 0)
        NoteSent(Link::Udp, bytes);
    return result;
}

bool ConsoleSession::SendSerial(std::string_view bytes) {
    if (!serial_.Active())
        return false;
    serial_.WriteText(bytes);
    if (!bytes.empty())
        NoteSent(Link::Serial, bytes);
    return true;
}

LinkResult ConsoleSession::SendStop(const QString& targetAddress) {
    const std::string stop = MotorSetPointCommand(0, kStopAcceleration, 0, kStopAcceleration);
    // The serial port first: it never waits, and the UDP send may find no address.
    SendSerial(stop);
    return SendUdp(stop, targetAddress);
}

LinkResult ConsoleSession::SendRaw(std::string_view text, const QString& targetAddress) {
    SendSerial(text);
    return udp_.SocketCreated() ? SendUdp(text, targetAddress) : LinkResult{};
}

void ConsoleSession::NoteSent(Link link, std::string_view bytes) {
    pipeline_.NoteSent(link, Bytes(bytes), Now());
}

} // namespace torvane

#include "session/moc_console_session.cpp"
