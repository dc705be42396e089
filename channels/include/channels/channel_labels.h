// What the exports call a telemetry channel: by default its letter and its raw value; a channel
// map may give a channel a name, a unit and a linear conversion (shown = raw * scale + offset).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace torvane {

struct ChannelLabel {
    std::string name; // empty: the letter names the channel
    std::string unit;
    double scale = 1.0;
    double offset = 0.0;
};

// From a channel letter to its label, or nullopt for none.
using ChannelLabels = std::function<std::optional<ChannelLabel>(char letter)>;

// The labels used until the console has a channel map: none, so every channel is its letter
// and shows its raw value.
std::optional<ChannelLabel> NoChannelLabels(char letter);

// How a column or series of `letter` is headed: the letter, its name and its unit in brackets,
// as far as the label gives them ("V Battery [V]", "M Motor 0", "g").
std::string ChannelHeaderText(char letter, const std::optional<ChannelLabel>& label);

// The shown value of a raw value under `label` (the raw value without one).
double ShownValue(const std::optional<ChannelLabel>& label, std::int32_t raw);

} // namespace torvane
