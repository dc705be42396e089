// Decoder for the channel frame protocol: a channel letter followed by a fixed number of
// upper-case hexadecimal digits, with "*", "+" and "-" markers between frames.
//
// A new decoder does not start idle: it is collecting a frame for channel code 0, so the first
// frame digits it is fed complete a frame with channel '\0' (one that no reader shows), and a
// channel letter before that abandons it. DropFrameUnderWay() makes it wait for a channel
// letter instead, as any non-digit would.
//
// The decoder counts the characters it drops (DroppedCharacters): those examined that end in
// no delivered frame and are neither a separator nor a marker or channel letter it acted on.
// Separators are blank, tab, carriage return, line feed and comma. Counted are:
// - while idle, every character but a channel letter, a marker or a separator (stray digits
//   included);
// - a frame abandoned by a non-digit or by DropFrameUnderWay(): its channel letter and the
//   digits collected (the frame a new decoder starts in has no letter, only its digits count);
// - the non-digit that abandons a frame, unless it is a separator: a channel letter or a
//   marker there is dropped, not acted on.
// Not counted: the characters of delivered frames (also those that carry the refused value
// -1), separators, markers and channel letters acted on, the frame still under way and the
// characters not yet examined (PendingText). The count only grows; it is not reset.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

namespace torvane {

// The hexadecimal digits of a frame's value in what the robot sends and the console decodes.
inline constexpr std::int32_t kFrameDigits = 8;

// A reference to a frame handler for one Feed: two pointers, nothing built or copied, so a
// caller that passes a handler of its own with every chunk (one byte at a time from a serial
// port) pays no more for it than for the one given at construction.
class FrameHandlerRef {
public:
    template <class Handler,
              class = std::enable_if_t<!std::is_same_v<
                  std::remove_cv_t<std::remove_reference_t<Handler>>, FrameHandlerRef>>>
    // NOLINTNEXTLINE(google-explicit-constructor): a handler passes as its reference
    FrameHandlerRef(Handler&& handler)
        : object_(const_cast<void*>(static_cast<const void*>(&handler))),
          call_([](void* object, char channel, std::int32_t value, std::int32_t marker) {
              (*static_cast<std::remove_reference_t<Handler>*>(object))(channel, value, marker);
          }) {}

    void operator()(char channel, std::int32_t value, std::int32_t marker) const {
        call_(object_, channel, value, marker);
    }

private:
    void* object_;
    void (*call_)(void*, char, std::int32_t, std::int32_t);
};

class TChannels {
public:
    // Called once for each complete frame: channel byte as received, value, current marker.
    using FrameHandler = std::function<void(char channel, std::int32_t value, std::int32_t marker)>;

    TChannels(FrameHandler handler, std::int32_t frameDigits);

    // Binds the handler to a member function of `object`.
    template <class Object>
    TChannels(Object* object, void (Object::*method)(char, std::int32_t, std::int32_t),
              std::int32_t frameDigits)
        : TChannels(
              [object, method](char channel, std::int32_t value, std::int32_t marker) {
                  (object->*method)(channel, value, marker);
              },
              frameDigits) {}

    // Examines the text character by character, calling the handler for each frame that
    // completes. If the handler throws, the decoder is already idle and the characters not
    // yet examined stay pending, ahead of the next non-empty text. Text fed from inside the
    // handler is queued behind the characters not yet examined.
    void Feed(std::string_view text) { Feed(text, FrameHandlerRef(handler_)); }
    // The same, with the frames this call completes going to `handler` instead of the one
    // given at construction: a caller that knows where and when the text came from says so
    // through the handler it passes. Text fed from inside a handler is queued as above and
    // examined under this call's handler. The handler must outlive the call, as a temporary
    // passed to it does.
    void Feed(std::string_view text, FrameHandlerRef handler) {
        if (text.empty())
            return;
        if (inHandler_ || pendingPos_ != pendingText_.size()) {
            FeedBehind(text, handler);
            return;
        }
        // Nothing pending: examine the caller's text where it lies. Inline, so that a chunk of
        // one byte costs little more than the byte.
        current_ = handler;
        examiningPending_ = false;
        if (!Examine(text.data(), text.data() + text.size()))
            ExaminePending();
    }

    // Abandons the frame being collected, if any: the next frame starts at a channel letter.
    // The frame's letter and digits count as dropped, as when a line feed abandons it.
    void DropFrameUnderWay();

    static bool IsFrameDigit(char c);

    std::int32_t Marker() const { return marker_; }
    // -1 when idle, otherwise the number of digits collected for the frame under way.
    std::int32_t FrameState() const { return frameState_; }
    char FrameChannel() const { return frameChannel_; }
    // Characters dropped since construction (see the top of this file).
    std::uint64_t DroppedCharacters() const { return dropped_; }
    std::int32_t FrameDigits() const { return frameDigits_; }
    // Characters received but not yet examined: while the handler runs, those after the
    // frame it was given; after a handler error, those left over. Otherwise empty.
    std::string_view PendingText() const;

private:
    // Examines [next, end) of the caller's text or of pendingText_; false when the handler
    // handed further text over (see Feed) and examination must go on in pendingText_.
    bool Examine(const char* next, const char* end);
    bool Deliver(std::int32_t value, const char* next, const char* end);
    void QueueFromHandler(std::string_view text);

    // Feed's rare paths: text fed from inside the handler, or behind what a handler error left.
    void FeedBehind(std::string_view text, FrameHandlerRef handler);
    // Examines pendingText_ to its end, then empties it.
    void ExaminePending();

    FrameHandler handler_;
    FrameHandlerRef current_{handler_}; // the running Feed's handler; set by each Feed
    std::int32_t frameDigits_;
    char frameChannel_ = '\0';
    std::int32_t frameState_ = 0; // a new decoder starts in "Collecting 0" for channel code 0
    std::int32_t marker_ = 0;
    std::uint64_t digitValue_ = 0; // digits collected so far as a number, capped past 32 bits
    std::uint64_t dropped_ = 0;
    std::string pendingText_;
    std::size_t pendingPos_ = 0; // characters before this one are examined already
    bool examiningPending_ = false;
    // While the handler runs: the characters not yet examined, and whether the handler fed
    // more text (which then holds them, followed by the new text, in pendingText_).
    bool inHandler_ = false;
    bool handedOver_ = false;
    const char* unexaminedBegin_ = nullptr;
    const char* unexaminedEnd_ = nullptr;
};

} // namespace torvane
