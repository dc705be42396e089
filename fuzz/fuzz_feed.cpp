// Fuzzes TChannels::Feed: the same text fed whole and cut where the input says gives the
// same frames and dropped count as a plain character-by-character model of the decoder,
// handler errors included. The cut text goes in by turns through the decoder's own handler and
// through one passed with the Feed (as the session's pipeline does), which changes nothing.
//
// Input layout: byte 0 picks the digits per frame and whether the handler fails now and
// then; byte 1 holds the number of cuts n (up to 15); the next n bytes are chunk lengths;
// the rest is the received text.
#include "channels/channels.h"
#include "channels/conversions.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

struct Frame {
    char channel;
    std::int32_t value;
    std::int32_t marker;
    bool operator==(const Frame&) const = default;
};

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',';
}

// The decoder written the slow, obvious way: digits kept as text, the value read with
// ParseIntOr, and idle set before the handler runs.
class ModelDecoder {
public:
    explicit ModelDecoder(std::int32_t frameDigits) : frameDigits_(frameDigits) {}

    std::vector<Frame> Decode(std::string_view text) {
        std::vector<Frame> frames;
        for (const char c : text) {
            if (state_ < 0) {
                if (c == '*' || c == '+' || c == '-')
                    marker_ = c == '*' ? 0 : c == '+' ? 1 : 2;
                else if ((c >= 'G' && c <= 'Z') || (c >= 'g' && c <= 'z')) {
                    state_ = 0;
                    channel_ = c;
                    digits_.clear();
                } else if (!IsSeparator(c)) {
                    ++dropped_;
                }
            } else if (torvane::TChannels::IsFrameDigit(c)) {
                digits_ += c;
                if (++state_ == frameDigits_) {
                    state_ = -1;
                    frames.push_back({channel_, torvane::ParseIntOr("$" + digits_, -1), marker_});
                }
            } else {
                dropped_ += digits_.size() + (channel_ != '\0') + !IsSeparator(c);
                state_ = -1;
            }
        }
        return frames;
    }

    std::int32_t State() const { return state_; }
    std::int32_t Marker() const { return marker_; }
    std::uint64_t Dropped() const { return dropped_; }

private:
    std::int32_t frameDigits_;
    std::int32_t state_ = 0;
    std::int32_t marker_ = 0;
    char channel_ = '\0';
    std::string digits_;
    std::uint64_t dropped_ = 0;
};

struct Run {
    std::vector<Frame> frames;
    std::int32_t state = 0;
    std::int32_t marker = 0;
    std::uint64_t dropped = 0;
};

constexpr char kDrain[] = "\n"; // idle-neutral text that lets pending characters be examined

// Feeds the chunks, every other one with a handler of the Feed's own when `perFeedHandler`;
// after the last one, feeds kDrain until no handler error is left, and once more so both runs
// end on the same text.
Run FeedChunks(std::int32_t frameDigits, bool failing, const std::vector<std::string_view>& chunks,
               std::size_t maxFailures, bool perFeedHandler) {
    Run run;
    const auto record = [&](char channel, std::int32_t value, std::int32_t marker) {
        run.frames.push_back({channel, value, marker});
        if (failing && (value & 7) == 3)
            throw std::runtime_error("handler failed");
    };
    torvane::TChannels decoder(record, frameDigits);
    const torvane::TChannels::FrameHandler ownHandler = record;
    std::size_t failures = 0;
    std::size_t feeds = 0;
    auto feed = [&](std::string_view text) {
        try {
            if (perFeedHandler && feeds++ % 2 == 1)
                decoder.Feed(text, ownHandler);
            else
                decoder.Feed(text);
            // An empty Feed leaves characters from an earlier handler error pending.
            Require(text.empty() || decoder.PendingText().empty());
            return true;
        } catch (const std::runtime_error&) {
            Require(decoder.FrameState() == -1);
            ++failures;
            return false;
        }
    };
    for (const auto chunk : chunks)
        feed(chunk);
    while (!feed(kDrain))
        Require(failures <= maxFailures);
    feed(kDrain);
    run.state = decoder.FrameState();
    run.marker = decoder.Marker();
    run.dropped = decoder.DroppedCharacters();
    return run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    constexpr std::int32_t kDigitChoices[] = {8, 8, 8, 8, 1, 2, 7, 9, 12, 254, 255, 0};
    constexpr std::size_t kChoices = sizeof kDigitChoices / sizeof kDigitChoices[0];
    const std::int32_t frameDigits = kDigitChoices[(data[0] & 0x7F) % kChoices];
    const bool failing = (data[0] & 0x80) != 0;
    const std::size_t cuts = data[1] & 0x0F;
    std::size_t pos = 2;
    std::vector<std::size_t> lengths;
    for (; lengths.size() < cuts && pos < size; ++pos)
        lengths.push_back(data[pos]);
    const std::string_view text(reinterpret_cast<const char*>(data) + pos, size - pos);

    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    for (const std::size_t length : lengths) {
        const std::size_t take = length < text.size() - at ? length : text.size() - at;
        pieces.push_back(text.substr(at, take)); // may be empty: an empty Feed changes nothing
        at += take;
    }
    pieces.push_back(text.substr(at));

    ModelDecoder model(frameDigits);
    const auto expected = model.Decode(std::string(text) + kDrain + kDrain);

    const Run whole = FeedChunks(frameDigits, failing, {text}, expected.size(), false);
    const Run cut = FeedChunks(frameDigits, failing, pieces, expected.size(), true);
    Require(whole.frames == expected);
    Require(cut.frames == expected);
    Require(whole.marker == model.Marker() && cut.marker == model.Marker());
    Require(whole.dropped == model.Dropped() && cut.dropped == model.Dropped());
    if (frameDigits > 0)
        Require(whole.state == model.State() && cut.state == model.State());
    return 0;
}
