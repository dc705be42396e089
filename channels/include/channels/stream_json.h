// The live stream's datagrams: JSON objects as PlotJuggler's UDP server reads them with its
// JSON parser, {"timestamp": seconds, "<channel name>": value, ...}, one object per datagram.
//
// A display tick sends one object with the latest shown value of each channel that had a frame
// during the tick, stamped with the time of the tick's latest frame: the receiver plots at
// display rate (what a live plot shows), and the stream costs a few datagrams a tick however
// fast frames come. Every frame, at full rate, is in a recording and its MCAP export. An object
// that would reach kStreamDatagramLimit bytes is split into several with the same timestamp.
#pragma once

#include "channels/channel_map.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <string>
#include <vector>

namespace torvane {

// Every datagram is shorter than this: an Ethernet frame's payload less IP, UDP and the headers
// of the tunnels a route may add, so no datagram is ever fragmented.
inline constexpr std::size_t kStreamDatagramLimit = 1432;
// A channel name longer than this many characters is cut to it in the stream, so any name fits
// a datagram beside the timestamp.
inline constexpr std::size_t kStreamNameCharacters = 64;
// The field that carries the time, in seconds since 1970 (PlotJuggler's "timestamp" option).
inline constexpr std::string_view kStreamTimestampField = "timestamp";

// The name each channel goes by outside the console: its name in the map (the letter when it has
// none), cut to kStreamNameCharacters, as valid UTF-8 (a bad byte becomes U+FFFD). A name that
// another channel or the timestamp already has gets its letter added, "Speed (N)", so no two
// channels share one. At the index of the channel's letter in kChannelLetters.
std::array<std::string, kChannelCount> StreamChannelNames(const ChannelMap& map);

// The JSON key of each channel: its StreamChannelNames name, escaped.
class StreamFieldNames {
public:
    explicit StreamFieldNames(const ChannelMap& map);
    // The key as it stands in the object, quoted and escaped, with the colon: "\"Battery\":".
    const std::string& Field(std::size_t channelIndex) const { return fields_[channelIndex]; }

private:
    std::array<std::string, kChannelCount> fields_;
};

// What one display tick brings: the latest shown value of each channel and the time of the
// latest frame.
class StreamTick {
public:
    // A frame of `letter` shown as `value`, received at `seconds`; not a channel letter: ignored.
    void Add(char letter, double value, double seconds);
    bool Empty() const { return present_.none(); }
    void Clear();

    // The tick's datagrams, each one JSON object shorter than kStreamDatagramLimit; none for an
    // empty tick. A value that is not a finite number (JSON has none) is left out.
    std::vector<std::string> Encode(const StreamFieldNames& names) const;

private:
    std::array<double, kChannelCount> values_{};
    std::bitset<kChannelCount> present_;
    double seconds_ = 0.0;
};

// The index of a channel letter in kChannelLetters, or kChannelCount for any other character.
std::size_t ChannelIndex(char letter);

// `text` as the inside of a JSON string: valid UTF-8 (a bad byte becomes U+FFFD), with quotes,
// backslashes and control characters escaped.
std::string JsonStringContent(std::string_view text);
// `text` as a whole JSON string, quotes included, appended to `out`.
void AppendJsonString(std::string& out, std::string_view text);

} // namespace torvane
