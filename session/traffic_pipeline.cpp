#include "session/traffic_pipeline.h"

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

void TrafficPipeline::Ingest(Link link, const QByteArray& bytes, TrafficTime time,
                             const UdpSender& sender, bool ignored) {
    if (bytes.isEmpty())
        return;
    LinkTraffic& traffic = Of(link);
    const auto size = static_cast<std::size_t>(bytes.size());
    ++traffic.counters.chunks;
    traffic.counters.bytes += size;
    if (ignored)
        ++traffic.counters.ignored;
    emit ChunkReceived(ReceivedChunk{link, bytes, time, sender, ignored});
    if (ignored) {
        traffic.health.Received(time, size, 0);
        return;
    }
    // The frames this chunk completes are its link's, at its time. The handler holds one
    // reference, small enough for std::function to keep without allocating.
    struct Chunk {
        TrafficPipeline& pipeline;
        LinkTraffic& traffic;
        Link link;
        TrafficTime time;
        std::uint64_t frames = 0;
    } chunk{*this, traffic, link, time};
    traffic.decoder.Feed({bytes.constData(), size},
                         [&chunk](char channel, std::int32_t value, std::int32_t marker) {
                             ++chunk.frames;
                             ++chunk.traffic.counters.frames;
                             chunk.pipeline.channelFreshness_.Seen(channel, chunk.time);
                             emit chunk.pipeline.FrameDecoded(
                                 DecodedFrame{chunk.link, channel, value, marker, chunk.time});
                         });
    traffic.health.Received(time, size, static_cast<std::size_t>(chunk.frames));
}

void TrafficPipeline::NoteSent(Link link, const QByteArray& bytes, TrafficTime time) {
    if (!bytes.isEmpty())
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
