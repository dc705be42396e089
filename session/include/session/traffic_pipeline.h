// What turns traffic into what the operator sees, with no link of its own: received bytes become
// chunks, frames (a decoder per link), counts, link health and channel freshness; sent messages
// are reported. The live session feeds it from its links, a replay from a recording; listeners
// see the same three signals either way: what was received, decoded and sent, in that order.
// Received chunks and decoded frames are also reported together, a span of them at a time, for
// listeners that would otherwise pay a signal for every frame.
#pragma once

#include "channels/channel_freshness.h"
#include "channels/channels.h"
#include "channels/link_health.h"
#include "session/traffic.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    // The same for bytes the caller keeps: copied only for whoever keeps them (a listener of
    // ChunkReceived, chunks held for a span).
    void IngestView(Link link, std::string_view bytes, TrafficTime time, const UdpSender& sender,
                    bool ignored = false);
    // A message that went out on `link` at `time` (MessageSent); empty ones are not reported.
    void NoteSent(Link link, const QByteArray& bytes, TrafficTime time);

    // ChunksReceived and FramesDecoded report each chunk with its frames as it is ingested,
    // unless held: from HoldSpans on they gather what is ingested until ReportHeld reports it
    // and stops holding, as a replay does for the records it handles in a row. A message sent
    // while they hold is reported after what they held so far. The one-by-one signals never
    // wait.
    void HoldSpans() { holding_ = true; }
    void ReportHeld();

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
    // The same chunks and frames as ChunkReceived and FrameDecoded, in the same order, a span at
    // a time (see HoldSpans); a listener takes one form or the other. Never empty.
    void ChunksReceived(std::span<const torvane::ReceivedChunkView> chunks);
    void FramesDecoded(std::span<const torvane::DecodedFrame> frames);

protected:
    // A chunk or frame is built for a form of the signals only once someone listened to it.
    void connectNotify(const QMetaMethod& signal) override;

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
    // What the span signals have gathered and not yet reported, kept for their capacity: the
    // chunks' bytes one after the other, their senders each once in a row.
    struct HeldChunk {
        Link link;
        std::size_t offset;
        std::size_t size;
        TrafficTime time;
        std::size_t sender;
        bool ignored;
    };
    struct Held {
        std::vector<HeldChunk> chunks;
        std::string bytes;
        std::vector<UdpSender> senders;
        std::vector<ReceivedChunkView> views;
        std::vector<DecodedFrame> frames;
        bool Empty() const { return chunks.empty() && frames.empty(); }
        void Clear();
    };
    void IngestBytes(Link link, std::string_view bytes, const QByteArray* owned, TrafficTime time,
                     const UdpSender& sender, bool ignored);
    void Hold(Link link, std::string_view bytes, TrafficTime time, const UdpSender& sender,
              bool ignored);

    Held held_;
    bool holding_ = false;
    // Which forms have had a listener; kept once set, as a listener may come back.
    struct Listened {
        bool chunk = false;
        bool frame = false;
        bool chunks = false;
        bool frames = false;
    } listened_;
};

} // namespace torvane
