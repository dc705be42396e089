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
    : QObject(parent), clock_(&TrafficClock::now),
      serialChannels_(this, &ConsoleSession::Decoded, kFrameDigits),
      udpChannels_(this, &ConsoleSession::Decoded, kFrameDigits),
      broadcastAddresses_(&LocalBroadcastAddresses) {
    connect(&serial_, &SerialPortLink::Received, this,
            [this](const QByteArray& bytes) { Ingest(Link::Serial, bytes, Now()); });
    connect(&udp_, &UdpLink::DatagramReceived, this,
            [this](const QByteArray& payload, const QHostAddress& sender, quint16 port) {
                Ingest(Link::Udp, payload, Now(), UdpSender{sender, port});
            });
    connect(&serial_, &SerialPortLink::Lost, this, &ConsoleSession::OnSerialLost);
    connect(&serialReconnect_, &SerialReconnect::Reopened, this, [this](const QString& device) {
        serialHealth_.Opened(Now());
        emit SerialReopened(device);
    });
    connect(&udp_, &UdpLink::Closed, this, [this] {
        udpHealth_.Closed();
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
        udpHealth_.Opened(Now());
        emit UdpReopened(udp_.LocalPort());
    });
}

// The serial port closes with the link; nothing received after this point is handled.
ConsoleSession::~ConsoleSession() {
    serial_.ClosePort();
}

void ConsoleSession::SetClock(std::function<TrafficTime()> clock) {
    clock_ = clock ? std::move(clock) : std::function<TrafficTime()>(&TrafficClock::now);
}

void ConsoleSession::Ingest(Link link, const QByteArray& bytes, TrafficTime time,
                            const UdpSender& sender, SenderVerdict verdict) {
    if (bytes.isEmpty())
        return;
    const bool ignored =
        link == Link::Udp && (verdict == SenderVerdict::Check ? RefusesSender(sender)
                                                              : verdict == SenderVerdict::Ignored);
    LinkCounters& counters = link == Link::Serial ? serialCounters_ : udpCounters_;
    ++counters.chunks;
    counters.bytes += static_cast<std::uint64_t>(bytes.size());
    if (ignored)
        ++counters.ignored;
    emit ChunkReceived(ReceivedChunk{link, bytes, time, sender, ignored});
    if (ignored) {
        HealthOf(link).Received(time, static_cast<std::size_t>(bytes.size()), 0);
        return;
    }
    ingestLink_ = link;
    ingestTime_ = time;
    const std::uint64_t framesBefore = counters.frames;
    DecoderOf(link).Feed(BytesView(bytes));
    HealthOf(link).Received(time, static_cast<std::size_t>(bytes.size()),
                            static_cast<std::size_t>(counters.frames - framesBefore));
}

void ConsoleSession::Decoded(char channel, std::int32_t value, std::int32_t marker) {
    ++(ingestLink_ == Link::Serial ? serialCounters_ : udpCounters_).frames;
    channelFreshness_.Seen(channel, ingestTime_);
    emit FrameDecoded(DecodedFrame{ingestLink_, channel, value, marker, ingestTime_});
}

void ConsoleSession::NoteLinksOpened(TrafficTime time) {
    serialHealth_.Opened(time);
    udpHealth_.Opened(time);
}

void ConsoleSession::DropFramesUnderWay() {
    serialChannels_.DropFrameUnderWay();
    udpChannels_.DropFrameUnderWay();
}

LinkResult ConsoleSession::OpenSerial(const QString& device) {
    serialReconnect_.WillOpen(device);
    const bool wasOpen = serial_.Active();
    serial_.SetDevice(device);
    const LinkResult result = serial_.OpenPort();
    if (result.Ok() && !wasOpen) {
        serialReconnect_.Opened(device);
        serialHealth_.Opened(Now());
    }
    return result;
}

void ConsoleSession::CloseSerial() {
    serialReconnect_.Cancel();
    serial_.ClosePort();
    serialHealth_.Closed();
}

void ConsoleSession::SetSerialReconnect(bool on) {
    serialReconnect_.SetEnabled(on);
}

void ConsoleSession::SetSerialRetryInterval(std::chrono::milliseconds interval) {
    serialReconnect_.SetInterval(interval);
}

// Bytes after a reopen do not continue the frame that was under way when the device went.
void ConsoleSession::OnSerialLost() {
    serialChannels_.DropFrameUnderWay();
    serialHealth_.Lost();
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
        udpHealth_.Opened(Now());
    else
        udpHealth_.Closed();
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
    emit MessageSent(SentMessage{link, Bytes(bytes), Now()});
}

const TChannels& ConsoleSession::Decoder(Link link) const {
    return link == Link::Serial ? serialChannels_ : udpChannels_;
}

TChannels& ConsoleSession::DecoderOf(Link link) {
    return link == Link::Serial ? serialChannels_ : udpChannels_;
}

LinkHealth& ConsoleSession::HealthOf(Link link) {
    return link == Link::Serial ? serialHealth_ : udpHealth_;
}

void ConsoleSession::SetStaleAfter(TrafficClock::duration staleAfter) {
    staleAfter_ = staleAfter;
    serialHealth_.SetStaleAfter(staleAfter);
    udpHealth_.SetStaleAfter(staleAfter);
}

LinkHealthReport ConsoleSession::Health(Link link, TrafficTime now) const {
    LinkHealthReport report;
    report.figures = (link == Link::Serial ? serialHealth_ : udpHealth_).Figures(now);
    report.droppedCharacters = Decoder(link).DroppedCharacters();
    report.ignoredDatagrams = Counters(link).ignored;
    report.waitingForDevice = link == Link::Serial && serialReconnect_.Waiting();
    return report;
}

bool ConsoleSession::ChannelStale(char channel, TrafficTime now) const {
    return channelFreshness_.IsStale(channel, now, staleAfter_);
}

const LinkCounters& ConsoleSession::Counters(Link link) const {
    return link == Link::Serial ? serialCounters_ : udpCounters_;
}

} // namespace torvane
