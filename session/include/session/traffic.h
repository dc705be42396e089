// What passes through the console session: chunks received on a link, frames decoded from
// them, and messages sent. Each carries its link and the time it was received or sent.
#pragma once

#include <QByteArray>
#include <QHostAddress>

#include "channels/link_health.h"

#include <chrono>
#include <cstdint>
#include <string_view>

namespace torvane {

// The bytes of `bytes` as text, without a copy.
inline std::string_view BytesView(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

enum class Link { Serial, Udp };

// Receive and send times: a monotonic clock, so an adjusted wall clock cannot reorder them.
using TrafficClock = std::chrono::steady_clock;
using TrafficTime = TrafficClock::time_point;

// Where a datagram came from; empty for serial chunks.
struct UdpSender {
    QHostAddress address;
    quint16 port = 0;
};

struct ReceivedChunk {
    Link link = Link::Serial;
    QByteArray bytes;
    TrafficTime time;
    UdpSender sender;
    bool ignored = false; // a datagram the sender check kept from the decoder
};

// A received chunk as a span of them is reported, without a copy: its bytes and its sender are
// the reporter's, valid while the signal runs; a listener that keeps one makes a ReceivedChunk.
struct ReceivedChunkView {
    Link link = Link::Serial;
    std::string_view bytes;
    TrafficTime time;
    const UdpSender* sender = nullptr; // never null when reported
    bool ignored = false;
};

struct DecodedFrame {
    Link link = Link::Serial;
    char channel = '\0';
    std::int32_t value = 0;
    std::int32_t marker = 0;
    TrafficTime time; // when the chunk that completed the frame was received
};

struct SentMessage {
    Link link = Link::Serial;
    QByteArray bytes;
    TrafficTime time;
};

// Running totals of one link since the session began.
struct LinkCounters {
    std::uint64_t chunks = 0;  // non-empty chunks received, ignored ones included
    std::uint64_t bytes = 0;   // their bytes
    std::uint64_t frames = 0;  // frames decoded
    std::uint64_t ignored = 0; // datagrams the sender check kept from the decoder
};

// A link's health as the operator sees it: its state and rates, and what the decoder and the
// sender check kept back.
struct LinkHealthReport {
    LinkHealthFigures figures;
    std::uint64_t droppedCharacters = 0; // by the decoder: stray bytes and cut frames
    std::uint64_t ignoredDatagrams = 0;  // UDP only: refused by the sender check
    bool waitingForDevice = false;       // serial only: lost, and to be reopened when back
};

} // namespace torvane
