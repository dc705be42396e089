/*
 * Builds the log's text from received bytes and sent messages, putting a mark with the time, link
 * and direction, as the options ask, before the first byte of a line. Whether the last text left a
 * line open, and whose line it was, carries over from call to call, so results must be appended in
 * the order they were made.
 */
#include "app/traffic_log_format.h"

namespace torvane {
namespace {

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

} // namespace

void TrafficLogFormat::Mark(std::string& out, std::string_view link, TrafficDirection direction,
                            std::string_view time) const {
    if (options_.time) {
        out += time;
        out += ' ';
    }
    if (options_.source || direction == TrafficDirection::Sent) {
        out += '[';
        out += link;
        out += direction == TrafficDirection::Sent ? " tx] " : " rx] ";
    }
}

std::string TrafficLogFormat::Received(std::string_view link, std::string_view time,
                                       std::string_view bytes) {
    std::string out;
    if (bytes.empty())
        return out;
    // Unmarked bytes pass through unchanged, yet the line state is kept, for OwnLine and for marks
    // switched on later.
    if (!options_.MarksLines()) {
        atLineStart_ = IsLineBreak(bytes.back());
        lineLink_.assign(link);
        lineDirection_ = TrafficDirection::Received;
        return std::string(bytes);
    }
    bool lineOpen = !atLineStart_;
    // Another link's text never continues an open line: with only the source shown, serial "ab"
    // then udp "cd" gives "[serial rx] ab", a break, "[udp rx] cd".
    if (lineOpen && (link != lineLink_ || lineDirection_ != TrafficDirection::Received)) {
        out += '\n';
        lineOpen = false;
    }
    out.reserve(out.size() + bytes.size() + 32);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const char c = bytes[at];
        // The mark waits for a byte that is no line break, so blank lines stay unmarked.
        if (!lineOpen && !IsLineBreak(c)) {
            Mark(out, link, TrafficDirection::Received, time);
            lineOpen = true;
        }
        out += c;
        if (IsLineBreak(c)) {
            // A CR LF pair is one break: the mark goes after both.
            if (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n')
                out += bytes[++at];
            lineOpen = false;
        }
    }
    atLineStart_ = !lineOpen;
    lineLink_.assign(link);
    lineDirection_ = TrafficDirection::Received;
    return out;
}

std::string TrafficLogFormat::Sent(std::string_view link, std::string_view time,
                                   std::string_view escaped) {
    std::string line;
    Mark(line, link, TrafficDirection::Sent, time);
    line += escaped;
    return OwnLine(line);
}

std::string TrafficLogFormat::OwnLine(std::string_view text) {
    std::string out = atLineStart_ ? "" : "\n";
    out += text;
    out += '\n';
    atLineStart_ = true;
    return out;
}

} // namespace torvane
