// Test helper: records what a session's three taps report, one line each, in the order they
// came, so expectations read like a log: "rx U 5 V000 @7", "frame U V:1500:0 @7",
// "sent S 2 ab @9" (link, size or frame, text, time in ticks of the test clock).
#pragma once

#include "session/console_session.h"
#include "session/traffic_pipeline.h"

#include <QObject>

#include <chrono>
#include <string>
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

class TrafficTap {
public:
    // `session`: a ConsoleSession or a TrafficPipeline, which report alike.
    template <class Session> explicit TrafficTap(Session& session) {
        QObject::connect(
            &session, &Session::ChunkReceived, &context_, [this](const ReceivedChunk& chunk) {
                events.push_back(std::string("rx ") + LinkLetter(chunk.link) + " " +
                                 std::to_string(chunk.bytes.size()) + " " +
                                 chunk.bytes.toStdString() + (chunk.ignored ? " ignored " : " ") +
                                 TickText(chunk.time));
                chunks.push_back(chunk);
            });
        QObject::connect(&session, &Session::FrameDecoded, &context_,
                         [this](const DecodedFrame& frame) {
                             events.push_back(std::string("frame ") + LinkLetter(frame.link) + " " +
                                              FrameLine(frame) + " " + TickText(frame.time));
                             std::string& linkFrames = FramesOf(frame.link);
                             linkFrames += (linkFrames.empty() ? "" : " ") + FrameLine(frame);
                         });
        QObject::connect(
            &session, &Session::MessageSent, &context_, [this](const SentMessage& message) {
                events.push_back(std::string("sent ") + LinkLetter(message.link) + " " +
                                 std::to_string(message.bytes.size()) + " " +
                                 message.bytes.toStdString() + " " + TickText(message.time));
            });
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

} // namespace torvane::testing
