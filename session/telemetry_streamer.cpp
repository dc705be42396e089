/*
 * Streams decoded channel values over UDP to a chosen host and port. Between Start and Stop,
 * decoded frames are scaled and gathered in tick_; the timer's Tick encodes what has gathered and
 * sends it, so datagrams leave at the tick's pace and not the frames'. Host lookups run beside
 * this, and Report tells listeners when the status changes.
 */
#include "session/telemetry_streamer.h"

#include <string>
#include <vector>

namespace torvane {

TelemetryStreamer::TelemetryStreamer(ConsoleSession& session, QObject* parent)
    : QObject(parent), session_(session), names_(ChannelMap::Defaults()) {
    SetChannelMap(ChannelMap::Defaults());
    timer_.setInterval(kDefaultTick);
    timer_.callOnTimeout(this, &TelemetryStreamer::Tick);
    connect(&resolver_, &TargetResolver::Resolved, this, &TelemetryStreamer::OnResolved);
}

TelemetryStreamer::~TelemetryStreamer() = default;

void TelemetryStreamer::SetChannelMap(const ChannelMap& map) {
    names_ = StreamFieldNames(map);
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        // The map must hold an entry for each letter in kChannelLetters, as the result is used
        // unchecked.
        const ChannelSettings& channel = *map.Find(kChannelLetters[i]);
        scale_[i] = channel.scale;
        offset_[i] = channel.offset;
    }
}

void TelemetryStreamer::SetTarget(const QString& host, quint16 port) {
    host_ = host;
    port_ = port;
    // Values gathered for the old target are not sent to the new one.
    tick_.Clear();
    if (!Streaming())
        return;
    resolver_.Resolve(host_);
    Report(resolver_.LookingUp() ? StreamStatus::State::LookingUp : StreamStatus::State::Streaming);
}

void TelemetryStreamer::SetTickInterval(std::chrono::milliseconds interval) {
    timer_.setInterval(interval);
}

void TelemetryStreamer::Start() {
    if (Streaming())
        return;
    // Added to a frame's session time, this gives system clock time. With the system clock at 5000
    // s and the session at 100 s it is 4900 s, so a frame at 101 s is stamped 5001. It is taken
    // once per start, so a later change of the system clock does not shift the stamps.
    epochOffset_ =
        std::chrono::system_clock::now().time_since_epoch() - session_.Now().time_since_epoch();
    tick_.Clear();
    frames_ = connect(&session_, &ConsoleSession::FrameDecoded, this, &TelemetryStreamer::OnFrame);
    timer_.start();
    resolver_.Resolve(host_);
    Report(resolver_.LookingUp() ? StreamStatus::State::LookingUp : StreamStatus::State::Streaming);
}

void TelemetryStreamer::Stop() {
    // A connection left in place would make the next Start add each frame twice.
    disconnect(frames_);
    timer_.stop();
    tick_.Clear();
    Report(StreamStatus::State::Off);
}

void TelemetryStreamer::OnFrame(const DecodedFrame& frame) {
    const std::size_t index = ChannelIndex(frame.channel);
    if (index == kChannelCount)
        return;
    const std::chrono::duration<double> seconds = frame.time.time_since_epoch() + epochOffset_;
    // A value of 20 with scale 0.5 and offset 3 goes out as 13.
    tick_.Add(frame.channel, frame.value * scale_[index] + offset_[index], seconds.count());
}

void TelemetryStreamer::Tick() {
    if (!Streaming() || tick_.Empty())
        return;
    const std::vector<std::string> datagrams = tick_.Encode(names_);
    // Cleared before the address is known, so values gathered during a lookup are dropped, not
    // sent late.
    tick_.Clear();
    const std::optional<QHostAddress> address = resolver_.AddressOf(host_);
    if (!address) {
        Report(resolver_.LookingUp() ? StreamStatus::State::LookingUp
                                     : StreamStatus::State::HostNotFound);
        return;
    }
    for (const std::string& datagram : datagrams) {
        const qint64 sent = socket_.writeDatagram(
            datagram.data(), static_cast<qint64>(datagram.size()), *address, port_);
        // A listener that is not running yet (an ICMP "port unreachable" on loopback) is no
        // fault of the stream: it goes on, and the listener gets the stream once it runs.
        if (sent < 0 && socket_.error() != QAbstractSocket::ConnectionRefusedError) {
            Report(StreamStatus::State::SendFailed, socket_.errorString());
            // The rest of this batch is dropped; the next tick with values tries again, and its
            // success brings the status back to Streaming.
            return;
        }
        if (sent >= 0)
            ++datagramsSent_;
    }
    Report(StreamStatus::State::Streaming);
}

void TelemetryStreamer::OnResolved(const QString& host, bool found) {
    // A late answer for a host that SetTarget has since replaced must not change the new target's
    // status.
    if (!Streaming() || host != host_)
        return;
    Report(found ? StreamStatus::State::Streaming : StreamStatus::State::HostNotFound);
}

void TelemetryStreamer::Report(StreamStatus::State state, const QString& detail) {
    StreamStatus status{state, host_, port_, detail};
    // Tick reports after each batch, so repeats are filtered out here.
    if (status == status_)
        return;
    status_ = std::move(status);
    emit StatusChanged(status_);
}

} // namespace torvane

#include "session/moc_telemetry_streamer.cpp"
