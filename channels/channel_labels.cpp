/*
 * Turns a channel's letter, optional label and raw number into what is shown, such as "V Battery
 * [V]"; with no label, the bare letter and the unscaled number remain.
 */
#include "channels/channel_labels.h"

namespace torvane {

std::optional<ChannelLabel> NoChannelLabels(char) {
    return std::nullopt;
}

std::string ChannelHeaderText(char letter, const std::optional<ChannelLabel>& label) {
    std::string text(1, letter);
    if (label && !label->name.empty())
        text += ' ' + label->name;
    if (label && !label->unit.empty())
        text += " [" + label->unit + ']';
    return text;
}

double ShownValue(const std::optional<ChannelLabel>& label, std::int32_t raw) {
    return label ? raw * label->scale + label->offset : static_cast<double>(raw);
}

} // namespace torvane
