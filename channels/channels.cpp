// Channel frame decoder: one table lookup per character, the frame under way kept as a
// running number rather than as text.
#include "channels/channels.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace torvane {

namespace {

// Character classes: 0..15 are frame digits with their value; every other class has
// kNotADigitBit set. Their order serves the idle path: below kSeparator are the stray
// characters (and kChannel, tested first), above it the markers.
constexpr std::uint8_t kNotADigitBit = 0x10;
constexpr std::uint8_t kOther = 16;
constexpr std::uint8_t kChannel = 17;
constexpr std::uint8_t kSeparator = 18;  // ignored like kOther, but never counted as dropped
constexpr std::uint8_t kMarkerStar = 19; // "*", "+", "-" follow in marker order 0, 1, 2
constexpr std::uint8_t kMarkerPlus = 20;
constexpr std::uint8_t kMarkerMinus = 21;

constexpr std::array<std::uint8_t, 256> kCharClass = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(kOther);
    for (int c = '0'; c <= '9'; ++c)
        table[c] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        table[c] = static_cast<std::uint8_t>(c - 'A' + 10);
    for (int c = 'G'; c <= 'Z'; ++c)
        table[c] = kChannel;
    for (int c = 'g'; c <= 'z'; ++c)
        table[c] = kChannel;
    table['*'] = kMarkerStar;
    table['+'] = kMarkerPlus;
    table['-'] = kMarkerMinus;
    for (const char c : {' ', '\t', '\r', '\n', ','})
        table[static_cast<unsigned char>(c)] = kSeparator;
    return table;
}();

// A frame's digits read as "$" + digits by ParseIntOr: past 32 bits, or 256 characters
// with the "$", the text is refused and the frame carries the default -1.
constexpr std::uint64_t kPast32Bits = std::uint64_t{1} << 32;
constexpr std::int32_t kLongestValidDigits = 254;
constexpr std::int32_t kRefusedValue = -1;
constexpr std::int64_t kMaxBlockDigits = 8;

// FrameState counts digits; it only grows past every frame length when FrameDigits is not
// positive (frames never complete), and then it stops at the largest count (so does the
// number of digits such a frame adds to the dropped count once a Feed has returned).
constexpr std::int64_t kMaxFrameState = std::numeric_limits<std::int32_t>::max();

} // namespace

TChannels::TChannels(FrameHandler handler, std::int32_t frameDigits)
    : handler_(std::move(handler)), frameDigits_(frameDigits) {}

void TChannels::DropFrameUnderWay() {
    if (frameState_ >= 0)
        dropped_ += static_cast<std::uint64_t>(frameState_) + (frameChannel_ != '\0');
    frameState_ = -1;
}

void TChannels::FeedBehind(std::string_view text, FrameHandlerRef handler) {
    if (inHandler_) {
        QueueFromHandler(text);
        return;
    }
    // Left over from a handler error: compact once, then queue the new text behind it.
    current_ = handler;
    pendingText_.erase(0, pendingPos_);
    pendingPos_ = 0;
    pendingText_.append(text);
    ExaminePending();
}

void TChannels::ExaminePending() {
    examiningPending_ = true;
    while (!Examine(pendingText_.data() + pendingPos_, pendingText_.data() + pendingText_.size())) {
    }
    pendingText_.clear();
    pendingPos_ = 0;
}

bool TChannels::Examine(const char* next, const char* end) {
    std::int64_t state = frameState_;
    std::uint64_t value = digitValue_;
    const std::int64_t digits = frameDigits_;
    // Frames of up to eight digits can be read as a block: no branch per digit, and no
    // value past 32 bits to watch for.
    const bool blockDigits = digits >= 1 && digits <= kMaxBlockDigits;
    while (next != end) {
        if (state < 0) {
            const char c = *next++;
            const std::uint8_t cls = kCharClass[static_cast<unsigned char>(c)];
            if (cls == kChannel) {
                frameChannel_ = c;
                state = 0;
                value = 0;
            } else if (cls < kSeparator) [[unlikely]] {
                ++dropped_; // a digit or any other byte: rare enough to count in place
            } else if (cls != kSeparator) { // separators stay on the shortest path
                marker_ = cls - kMarkerStar;
            }
            continue;
        }
        const std::int64_t missing = digits - state;
        if (blockDigits && end - next >= missing) {
            std::uint8_t seen = 0; // collects the class bits; kNotADigitBit marks a non-digit
            std::uint64_t block = value;
            for (std::int64_t i = 0; i < missing; ++i) {
                const std::uint8_t cls = kCharClass[static_cast<unsigned char>(next[i])];
                seen |= cls;
                block = block << 4 | (cls & 0xF);
            }
            if ((seen & kNotADigitBit) == 0) {
                next += missing;
                state = -1;
                frameState_ = -1; // idle before the handler runs, so its error costs no later frame
                if (!Deliver(static_cast<std::int32_t>(static_cast<std::uint32_t>(block)), next,
                             end))
                    return false;
                continue;
            }
            // A non-digit among them: go through them one by one to abandon at the right one.
        }
        const char c = *next++;
        const std::uint8_t cls = kCharClass[static_cast<unsigned char>(c)];
        if (cls >= kOther) { // abandons the frame; the character itself is dropped
            // The frame a new decoder starts in is the only one without a channel letter.
            dropped_ +=
                static_cast<std::uint64_t>(state) + (frameChannel_ != '\0') + (cls != kSeparator);
            state = -1;
            continue;
        }
        value = std::min((value << 4) | cls, kPast32Bits);
        if (++state != digits)
            continue;
        state = -1;
        frameState_ = -1;
        const bool refused = value >= kPast32Bits || digits > kLongestValidDigits;
        const std::int32_t frameValue =
            refused ? kRefusedValue : static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        if (!Deliver(frameValue, next, end))
            return false;
    }
    frameState_ = static_cast<std::int32_t>(std::min(state, kMaxFrameState));
    digitValue_ = value;
    return true;
}

bool TChannels::Deliver(std::int32_t value, const char* next, const char* end) {
    unexaminedBegin_ = next;
    unexaminedEnd_ = end;
    handedOver_ = false;
    inHandler_ = true;
    try {
        current_(frameChannel_, value, marker_);
    } catch (...) {
        inHandler_ = false;
        if (!handedOver_) {
            if (examiningPending_) {
                pendingPos_ = static_cast<std::size_t>(next - pendingText_.data());
            } else {
                pendingText_.assign(next, end);
                pendingPos_ = 0;
            }
        }
        throw;
    }
    inHandler_ = false;
    return !handedOver_;
}

void TChannels::QueueFromHandler(std::string_view text) {
    // Built aside first: the unexamined characters, and even text, may lie in pendingText_.
    std::string queued;
    queued.reserve(static_cast<std::size_t>(unexaminedEnd_ - unexaminedBegin_) + text.size());
    queued.append(unexaminedBegin_, unexaminedEnd_).append(text);
    pendingText_ = std::move(queued);
    pendingPos_ = 0;
    unexaminedBegin_ = pendingText_.data();
    unexaminedEnd_ = unexaminedBegin_ + pendingText_.size();
    handedOver_ = true;
}

bool TChannels::IsFrameDigit(char c) {
    return kCharClass[static_cast<unsigned char>(c)] < kOther;
}

std::string_view TChannels::PendingText() const {
    if (inHandler_)
        return {unexaminedBegin_, static_cast<std::size_t>(unexaminedEnd_ - unexaminedBegin_)};
    return std::string_view(pendingText_).substr(pendingPos_);
}

} // namespace torvane
