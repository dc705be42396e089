// Traffic log feed: received chunks go into the log view at display rate, not one append each.
#pragma once

#include "app/traffic_log_text.h"

#include <QFont>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

class QPlainTextEdit;

namespace torvane {

// Often enough for the eye, seldom enough that a flood of chunks costs a few appends a second.
inline constexpr std::chrono::milliseconds kTrafficLogInterval{30};
// Appending takes about this share of the thread's time at most (a twentieth: under a flood the
// log costs the readouts little): after a flush that took long (a line that wraps into hundreds
// of rows is laid out whole), the next one waits in proportion, though never longer than
// kTrafficLogLongestInterval, so that the text of one flush stays small.
inline constexpr int kTrafficLogTimeShareDivisor = 20;
inline constexpr std::chrono::milliseconds kTrafficLogLongestInterval{100};

// Collects received chunks and appends them to a view prepared by PrepareTrafficLogView at most
// once per interval. The view ends up exactly as if each chunk had gone in with AppendTrafficLog
// in turn, but text that the row bound would push out again is never laid out. One exception: of
// a line longer than all rows of the log can hold (a flood of unbroken traffic), only the end those
// rows can hold is laid out, so its rows may begin up to a row's length from where wrapping the
// whole line would have begun them. The feed is the view's child, so it never outlives it; text
// still waiting when the view goes is dropped.
class TrafficLogFeed : public QObject {
    Q_OBJECT
public:
    // `interval` is the shortest time from a chunk to the flush that shows it.
    explicit TrafficLogFeed(QPlainTextEdit& view,
                            std::chrono::milliseconds interval = kTrafficLogInterval);

    // Takes a chunk as received. It reaches the view with the next flush, due within the interval
    // or, after a flush that took long, the longest interval. An empty chunk adds no text but, as
    // with AppendTrafficLog, brings the caret back to the end.
    void Append(std::string_view chunk);
    // Puts everything waiting into the view now.
    void Flush();
    bool HasWaiting() const { return due_; }

private:
    // Measured again only when the view's font changes; the width is read each time.
    const TrafficLogRowMeasure& RowMeasure();

    QPlainTextEdit& view_;
    const std::chrono::milliseconds interval_;
    QTimer timer_;
    std::string waiting_; // received text, line breaks as LF
    bool due_ = false;    // something was appended since the last flush
    TrafficLogRowMeasure measure_;
    std::optional<QFont> measuredFont_;
};

} // namespace torvane
