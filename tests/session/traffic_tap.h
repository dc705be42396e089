// Test helper: records what a session's three taps report, one line each, in the order they
// came, so expectations read like a log: "rx U 5 V000 @7", "frame U V:1500:0 @7",
// "sent S 2 ab @9" (link, size or frame, text, time in ticks of the test clock).
#pragma once

#include "session/console_session.h"
#include "session/traffic_pipeline.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvane::testing {

// Times of the test clock: ticks of one millisecond from an arbitrary origin.
inline TrafficTime Tick(int ticks) {
    return TrafficTime{} + std::chrono::milliseconds(ticks);
}

inline std::string TickText(TrafficTime time) {
    return "@" +
           std::to_string(
               std::chrono::duration_cast<std::chrono::milliseconds>(time - TrafficTime{}).count());
}

inline const char* LinkLetter(Link link) {
    return link == Link::Serial ? "S" : "U";
}

inline std::string ChunkEvent(Link link, std::string_view bytes, bool ignored, TrafficTime time) {
    return std::string("rx ") + LinkLetter(link) + " " + std::to_string(bytes.size()) + " " +
           std::string(bytes) + (ignored ? " ignored " : " ") + TickText(time);
}

inline std::string SentEvent(const SentMessage& message) {
    return std::string("sent ") + LinkLetter(message.link) + " " +
           std::to_string(message.bytes.size()) + " " + message.bytes.toStdString() + " " +
           TickText(message.time);
}

class TrafficTap {
public:
    // `session`: a ConsoleSession or a TrafficPipeline, which report alike.
    template <class Session> explicit TrafficTap(Session& session) {
        QObject::connect(&session, &Session::ChunkReceived, &context_,
                         [this](const ReceivedChunk& chunk) {
                             events.push_back(ChunkEvent(chunk.link, BytesView(chunk.bytes),
                                                         chunk.ignored, chunk.time));
                             chunks.push_back(chunk);
                         });
        QObject::connect(&session, &Session::FrameDecoded, &context_,
                         [this](const DecodedFrame& frame) {
                             events.push_back(FrameEvent(frame));
                             std::string& linkFrames = FramesOf(frame.link);
                             linkFrames += (linkFrames.empty() ? "" : " ") + FrameLine(frame);
                         });
        QObject::connect(
            &session, &Session::MessageSent, &context_,
            [this](const SentMessage& message) { events.push_back(SentEvent(message)); });
    }

    static std::string FrameEvent(const DecodedFrame& frame) {
        return std::string("frame ") + LinkLetter(frame.link) + " " + FrameLine(frame) + " " +
               TickText(frame.time);
    }

    static std::string FrameLine(const DecodedFrame& frame) {
        return std::string(1, frame.channel) + ":" + std::to_string(frame.value) + ":" +
               std::to_string(frame.marker);
    }

    const std::string& Frames(Link link) const { return frames[link == Link::Serial ? 0 : 1]; }
    std::string& FramesOf(Link link) { return frames[link == Link::Serial ? 0 : 1]; }

    std::vector<std::string> events;
    std::vector<ReceivedChunk> chunks;
    std::string frames[2]; // decoded frames per link, as "V:1500:0 M:3:0"

private:
    QObject context_;
};

// Records what a pipeline reports a span at a time, in TrafficTap's words followed by " at " and
// the moment it came, as `moment` tells: the chunks and the sent messages in the order they came
// (as the traffic log takes them), the frames, each chunk's sender, and the spans' sizes.
class SpanTap {
public:
    SpanTap(TrafficPipeline& pipeline, std::function<std::string()> moment)
        : moment_(std::move(moment)) {
        QObject::connect(&pipeline, &TrafficPipeline::ChunksReceived, &context_,
                         [this](std::span<const ReceivedChunkView> chunks) {
                             spans.push_back(std::to_string(chunks.size()) + " rx");
                             for (const ReceivedChunkView& chunk : chunks) {
                                 received.push_back(ChunkEvent(chunk.link, chunk.bytes,
                                                               chunk.ignored, chunk.time) +
                                                    At());
                                 senders.push_back(chunk.sender->address.toString().toStdString() +
                                                   ":" + std::to_string(chunk.sender->port));
                             }
                         });
        QObject::connect(&pipeline, &TrafficPipeline::FramesDecoded, &context_,
                         [this](std::span<const DecodedFrame> frames) {
                             spans.push_back(std::to_string(frames.size()) + " frame");
                             for (const DecodedFrame& frame : frames)
                                 decoded.push_back(TrafficTap::FrameEvent(frame) + At());
                         });
        QObject::connect(
            &pipeline, &TrafficPipeline::MessageSent, &context_,
            [this](const SentMessage& message) { received.push_back(SentEvent(message) + At()); });
    }

    std::vector<std::string> received; // chunks and sent messages
    std::vector<std::string> decoded;
    std::vector<std::string> senders; // of each chunk, "address:port"
    std::vector<std::string> spans;   // "2 rx", "3 frame"

private:
    std::string At() const { return " at " + moment_(); }

    std::function<std::string()> moment_;
    QObject context_;
};

} // namespace torvane::testing
