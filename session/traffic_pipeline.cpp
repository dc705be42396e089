#include "session/traffic_pipeline.h"

#include <QMetaMethod>

#include <utility>

namespace torvane {
namespace {

// Every frame goes to the handler each Ingest passes; none is delivered outside one.
void NoFrameHandler(char, std::int32_t, std::int32_t) {}

} // namespace

TrafficPipeline::TrafficPipeline(QObject* parent)
    : QObject(parent), clock_(&TrafficClock::now), serial_{{&NoFrameHandler, kFrameDigits}, {}, {}},
      udp_{{&NoFrameHandler, kFrameDigits}, {}, {}} {}

void TrafficPipeline::SetClock(std::function<TrafficTime()> clock) {
    clock_ = clock ? std::move(clock) : std::function<TrafficTime()>(&TrafficClock::now);
}

void TrafficPipeline::connectNotify(const QMetaMethod& signal) {
    listened_.chunk |= signal == QMetaMethod::fromSignal(&TrafficPipeline::ChunkReceived);
    listened_.frame |= signal == QMetaMethod::fromSignal(&TrafficPipeline::FrameDecoded);
    listened_.chunks |= signal == QMetaMethod::fromSignal(&TrafficPipeline::ChunksReceived);
    listened_.frames |= signal == QMetaMethod::fromSignal(&TrafficPipeline::FramesDecoded);
}

void TrafficPipeline::Ingest(Link link, const QByteArray& bytes, TrafficTime time,
                             const UdpSender& sender, bool ignored) {
    IngestBytes(link, BytesView(bytes), &bytes, time, sender, ignored);
}

void TrafficPipeline::IngestView(Link link, std::string_view bytes, TrafficTime time,
                                 const UdpSender& sender, bool ignored) {
    IngestBytes(link, bytes, nullptr, time, sender, ignored);
}

// `owned` holds `bytes` when the caller has them in a QByteArray, which listeners then share.
void TrafficPipeline::IngestBytes(Link link, std::string_view bytes, const QByteArray* owned,
                                  TrafficTime time, const UdpSender& sender, bool ignored) {
    if (bytes.empty())
        return;
    LinkTraffic& traffic = Of(link);
    ++traffic.counters.chunks;
    traffic.counters.bytes += bytes.size();
    if (ignored)
        ++traffic.counters.ignored;
    if (listened_.chunk)
        emit ChunkReceived(ReceivedChunk{
            link, owned ? *owned : QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
            time, sender, ignored});
    if (listened_.chunks && holding_)
        Hold(link, bytes, time, sender, ignored);
    std::uint64_t frames = 0;
    if (!ignored) {
        // The frames this chunk completes are its link's, at its time. The handler holds one
        // reference, small enough for std::function to keep without allocating.
        struct Chunk {
            TrafficPipeline& pipeline;
            LinkTraffic& traffic;
            Link link;
            TrafficTime time;
            std::uint64_t frames = 0;
        } chunk{*this, traffic, link, time};
        traffic.decoder.Feed(
            bytes, [&chunk](char channel, std::int32_t value, std::int32_t marker) {
                TrafficPipeline& pipeline = chunk.pipeline;
                ++chunk.frames;
                ++chunk.traffic.counters.frames;
                pipeline.channelFreshness_.Seen(channel, chunk.time);
                const DecodedFrame frame{chunk.link, channel, value, marker, chunk.time};
                if (pipeline.listened_.frame)
                    emit pipeline.FrameDecoded(frame);
                if (pipeline.listened_.frames)
                    pipeline.held_.frames.push_back(frame);
            });
        frames = chunk.frames;
    }
    traffic.health.Received(time, bytes.size(), static_cast<std::size_t>(frames));
    if (holding_)
        return;
    // One chunk at a time: its bytes are the caller's while the signal runs.
    if (listened_.chunks) {
        const ReceivedChunkView view{link, bytes, time, &sender, ignored};
        emit ChunksReceived({&view, 1});
    }
    ReportHeld();
}

// A sender is kept once for the chunks that follow from it; copies of one address compare
// by their shared data at once.
void TrafficPipeline::Hold(Link link, std::string_view bytes, TrafficTime time,
                           const UdpSender& sender, bool ignored) {
    std::vector<UdpSender>& senders = held_.senders;
    if (senders.empty() || senders.back().port != sender.port ||
        senders.back().address != sender.address)
        senders.push_back(sender);
    held_.chunks.push_back(
        HeldChunk{link, held_.bytes.size(), bytes.size(), time, senders.size() - 1, ignored});
    held_.bytes.append(bytes);
}

void TrafficPipeline::Held::Clear() {
    chunks.clear();
    bytes.clear();
    senders.clear();
    views.clear();
    frames.clear();
}

// What is held is reported from a swap, so a listener that ingests meanwhile reports on its
// own; the capacity comes back for the next span.
void TrafficPipeline::ReportHeld() {
    holding_ = false;
    if (held_.Empty())
        return;
    Held held;
    std::swap(held, held_);
    if (!held.chunks.empty()) {
        held.views.reserve(held.chunks.size());
        const std::string_view bytes = held.bytes;
        for (const HeldChunk& chunk : held.chunks)
            held.views.push_back(
                ReceivedChunkView{chunk.link, bytes.substr(chunk.offset, chunk.size), chunk.time,
                                  &held.senders[chunk.sender], chunk.ignored});
        emit ChunksReceived(held.views);
    }
    if (!held.frames.empty())
        emit FramesDecoded(held.frames);
    held.Clear();
    if (held_.Empty())
        std::swap(held, held_);
}

void TrafficPipeline::NoteSent(Link link, const QByteArray& bytes, TrafficTime time) {
    if (bytes.isEmpty())
        return;
    // What was received before the message is reported before it.
    const bool holding = holding_;
    ReportHeld();
    holding_ = holding;
    emit MessageSent(SentMessage{link, bytes, time});
}

void TrafficPipeline::LinkOpened(Link link, TrafficTime time) {
    Of(link).health.Opened(time);
}

void TrafficPipeline::LinkClosed(Link link) {
    Of(link).health.Closed();
}

void TrafficPipeline::LinkLost(Link link) {
    Of(link).health.Lost();
}

void TrafficPipeline::DropFrameUnderWay(Link link) {
    Of(link).decoder.DropFrameUnderWay();
}

void TrafficPipeline::DropFramesUnderWay() {
    DropFrameUnderWay(Link::Serial);
    DropFrameUnderWay(Link::Udp);
}

void TrafficPipeline::SetStaleAfter(TrafficClock::duration staleAfter) {
    staleAfter_ = staleAfter;
    serial_.health.SetStaleAfter(staleAfter);
    udp_.health.SetStaleAfter(staleAfter);
}

LinkHealthReport TrafficPipeline::Health(Link link, TrafficTime now) const {
    const LinkTraffic& traffic = Of(link);
    LinkHealthReport report;
    report.figures = traffic.health.Figures(now);
    report.droppedCharacters = traffic.decoder.DroppedCharacters();
    report.ignoredDatagrams = traffic.counters.ignored;
    report.waitingForDevice = link == Link::Serial && waitingForDevice_ && waitingForDevice_();
    return report;
}

bool TrafficPipeline::ChannelStale(char channel, TrafficTime now) const {
    return channelFreshness_.IsStale(channel, now, staleAfter_);
}

} // namespace torvane

#include "session/moc_traffic_pipeline.cpp"
