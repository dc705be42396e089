// The chunks the recording child feeds its session, in order, so that the test that kills it
// knows what each line of its recording must hold: serial chunks, datagrams from the robot,
// and datagrams from a stranger that the sender check ignores, with random bytes.
#pragma once

#include "session/traffic.h"

#include <QByteArray>
#include <QHostAddress>

#include <cstdint>
#include <random>

namespace torvane::testing {

// The address the child's sender check accepts.
inline constexpr const char* kChildRobot = "127.0.0.1";

struct ChildChunk {
    Link link = Link::Serial;
    QByteArray bytes;
    UdpSender sender;
    bool ignored = false;
};

inline ChildChunk ChildChunkAt(std::uint64_t index) {
    std::mt19937 random(static_cast<std::uint32_t>(index));
    ChildChunk chunk;
    switch (index % 3) {
    case 0:
        break;
    case 1:
        chunk.link = Link::Udp;
        chunk.sender = {QHostAddress(QString::fromLatin1(kChildRobot)), 4210};
        break;
    default:
        chunk.link = Link::Udp;
        chunk.sender = {QHostAddress(QStringLiteral("10.0.0.9")), 4211};
        chunk.ignored = true;
        break;
    }
    const auto size = 1 + random() % 40;
    for (std::uint32_t i = 0; i < size; ++i)
        chunk.bytes += static_cast<char>(random() & 0xFF);
    return chunk;
}

} // namespace torvane::testing
