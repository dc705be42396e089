#include "channels/channel_labels.h"

namespace torvane {

std::optional<ChannelLabel> NoChannelLabels(char) {
    return std::nullopt;
}

double ShownValue(const std::optional<ChannelLabel>& label, std::int32_t raw) {
    return label ? raw * label->scale + label->offset : static_cast<double>(raw);
}

} // namespace torvane
