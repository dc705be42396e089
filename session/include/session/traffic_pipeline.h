// What turns traffic into what the operator sees, with no link of its own: received bytes become
// chunks, frames (a decoder per link), counts, link health and channel freshness; sent messages
// are reported. The live session feeds it from its links, a replay from a recording; listeners
// see the same three signals either way: what was received, decoded and sent, in that order.
#pragma once

#include "channels/channel_freshness.h"
#include "channels/channels.h"
#include "channels/link_health.h"
#include "session/traffic.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <utility>

namespace torvane {

class TrafficPipeline : public QObject {
    Q_OBJECT
public:
    explicit TrafficPipeline(QObject* parent = nullptr);

    // The clock that reads "now" for whoever shows this traffic; tests and replays pass their own.
    void SetClock(std::function<TrafficTime()> clock);
    TrafficTime Now() const { return clock_(); }

    // Received bytes: counted, reported (ChunkReceived), then, unless `ignored` (a datagram the
    // sender check refused), decoded (FrameDecoded for each frame the chunk completes). An
    // empty chunk carries nothing and is dropped.
    void Ingest(Link link, const QByteArray& bytes, TrafficTime time, const UdpSender& sender = {},
                bool ignored = false);
    // A message that went out on `link` at `time` (MessageSent); empty ones are not reported.
    void NoteSent(Link link, const QByteArray& bytes, TrafficTime time);

    // The link's state for its health: opened, closed by the operator, lost by itself.
    void LinkOpened(Link link, TrafficTime time);
    void LinkClosed(Link link);
    void LinkLost(Link link);
    // Whether a lost serial device is being waited for, asked of whoever waits for it; never
    // unless set.
    void SetDeviceWaitSource(std::function<bool()> waiting) {
        waitingForDevice_ = std::move(waiting);
    }

    // The link's decoder gives up the frame under way, so its next channel letter starts a
    // frame. A new pipeline's decoders start inside a frame (see TChannels).
    void DropFrameUnderWay(Link link);
    void DropFramesUnderWay();

    const TChannels& Decoder(Link link) const { return Of(link).decoder; }
    const LinkCounters& Counters(Link link) const { return Of(link).counters; }

    // Health of the links and freshness of the channels: a link or channel with no frame for
    // longer than the stale time (1 s unless set) is stale.
    void SetStaleAfter(TrafficClock::duration staleAfter);
    LinkHealthReport Health(Link link, TrafficTime now) const;
    bool ChannelStale(char channel, TrafficTime now) const;

signals:
    void ChunkReceived(const torvane::ReceivedChunk& chunk);
    void FrameDecoded(const torvane::DecodedFrame& frame);
    void MessageSent(const torvane::SentMessage& message);

private:
    struct LinkTraffic {
        TChannels decoder;
        LinkCounters counters;
        LinkHealth health;
    };
    LinkTraffic& Of(Link link) { return link == Link::Serial ? serial_ : udp_; }
    const LinkTraffic& Of(Link link) const { return link == Link::Serial ? serial_ : udp_; }

    std::function<TrafficTime()> clock_;
    LinkTraffic serial_;
    LinkTraffic udp_;
    ChannelFreshness channelFreshness_;
    TrafficClock::duration staleAfter_ = LinkHealth::kDefaultStaleAfter;
    std::function<bool()> waitingForDevice_;
};

} // namespace torvane
