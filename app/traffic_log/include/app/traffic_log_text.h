// Traffic log text waiting for the view: line breaks made one character each, so chunks join by
// plain concatenation, and the part of it that can still be in the log once it is all appended.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace torvane {

// Appends `chunk` to `text` with each of its line breaks (CR LF, a lone CR, a lone LF) as one LF.
// The pairing stays within the chunk: a CR ending one chunk and an LF beginning the next are two
// LFs, as they are two line breaks in the log.
void AppendWithLineFeeds(std::string& text, std::string_view chunk);

// The end of `text` (LF line breaks only) that can still be in a log of at most `maxRows` rows
// after `text` is appended to it. Every line counts at least one row, so when the whole lines of
// `text` that end it number `maxRows` or more, only those last `maxRows` lines can remain: `text`
// is cut right after a line break and `fillsLog` says that the tail alone pushes out everything
// before it, the log's old rows too. Otherwise it is all of `text`.
struct TrafficLogTail {
    std::string_view text;
    bool fillsLog = false;
};
TrafficLogTail SurvivingTail(std::string_view text, int maxRows);

// Width on screen of the character each byte shows as, and the width the log's rows wrap at.
struct TrafficLogRowMeasure {
    std::array<double, 256> advance{};
    double rowWidth = 0;
};

// `tail` (from SurvivingTail) cut to what `maxRows` rows can hold, for a last line so long that
// laying it all out would only have most of it pushed out again. No row holds more characters than
// fit its width at the narrowest advance among those of the line (one more for the fractions),
// blanks and tabs aside, which may hang past a row's end and are not counted. When the line holds
// more than `maxRows` such rows, only its end that many rows can hold is kept, and it fills the
// log. Otherwise, or when a character of the line takes no width, `tail` is returned as it is.
TrafficLogTail WithinRowCapacity(TrafficLogTail tail, int maxRows,
                                 const TrafficLogRowMeasure& measure);

} // namespace torvane
