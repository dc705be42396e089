// How the traffic log marks its lines, as a serial terminal can: by default the text exactly as
// received; on request each line begins with the time it came and with its link and direction
// ("[udp rx] "), and sent messages are lines of their own ("[serial tx] ").
#pragma once

#include <string>
#include <string_view>

namespace torvane {

struct TrafficLogOptions {
    bool time = false;   // each line begins with the time its first byte came
    bool source = false; // each line begins with its link and direction
    bool sent = false;   // sent messages are shown too
    bool operator==(const TrafficLogOptions&) const = default;
    bool MarksLines() const { return time || source; }
};

enum class TrafficDirection { Received, Sent };

// Turns chunks into the log's text under the options, remembering across chunks where the log's
// last line stands: a line that began on one link (or direction) is ended before text of another
// goes in, so no line mixes two sources. Text only: the log turns line breaks and control bytes
// into what it shows.
class TrafficLogFormat {
public:
    void SetOptions(const TrafficLogOptions& options) { options_ = options; }
    const TrafficLogOptions& Options() const { return options_; }

    // The text for a received chunk; `link` is "serial" or "udp", `time` the time text of its
    // arrival ("09:40:01.250").
    std::string Received(std::string_view link, std::string_view time, std::string_view bytes);
    // The line for a sent message, bytes escaped as the recording writes them.
    std::string Sent(std::string_view link, std::string_view time, std::string_view escaped);
    // `text` as a line of its own, ending the line under way first.
    std::string OwnLine(std::string_view text);

private:
    void Mark(std::string& out, std::string_view link, TrafficDirection direction,
              std::string_view time) const;

    TrafficLogOptions options_;
    bool atLineStart_ = true;
    std::string lineLink_;
    TrafficDirection lineDirection_ = TrafficDirection::Received;
};

} // namespace torvane
