#include "channels/channels.h"

#include <utility>

namespace torvane {

TChannels::TChannels(FrameHandler handler, std::int32_t frameDigits)
    : handler_(std::move(handler)), frameDigits_(frameDigits) {}

void TChannels::Feed(std::string_view) {}

bool TChannels::IsFrameDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

std::string_view TChannels::PendingText() const {
    return std::string_view(pendingText_).substr(pendingPos_);
}

} // namespace torvane
