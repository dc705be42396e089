// Traffic log feed: the waiting text is kept with LF line breaks, so that joining chunks is plain
// concatenation and AppendTrafficLog reads it as the separate chunks would have read; a CR ending
// one chunk stays a break of its own even when the next chunk, maybe in the next flush, begins
// with LF.
#include "app/traffic_log_feed.h"

#include "app/traffic_log.h"
#include "app/traffic_log_text.h"

#include <QElapsedTimer>
#include <QFont>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextCursor>

#include <algorithm>

namespace torvane {
namespace {

// Removes all text, as the rows of text that alone fills the log would push it all out.
void ClearLog(QPlainTextEdit& view) {
    // As in AppendTrafficLog: the scroll bar's range changes need no answer, the append that
    // follows settles the scroll bars.
    const QSignalBlocker quietScrollBar(view.verticalScrollBar());
    QTextCursor all(view.document());
    all.beginEditBlock();
    all.select(QTextCursor::Document);
    all.removeSelectedText();
    all.endEditBlock();
}

} // namespace

TrafficLogFeed::TrafficLogFeed(QPlainTextEdit& view, std::chrono::milliseconds interval)
    : QObject(&view), view_(view), interval_(interval) {
    timer_.setSingleShot(true);
    timer_.setInterval(interval_);
    connect(&timer_, &QTimer::timeout, this, &TrafficLogFeed::Flush);
}

void TrafficLogFeed::Append(std::string_view chunk) {
    AppendWithLineFeeds(waiting_, chunk);
    due_ = true;
    // Started by the first chunk after a flush, not restarted by the others: a steady stream is
    // shown every interval, not held back until it pauses.
    if (!timer_.isActive())
        timer_.start();
}

const TrafficLogRowMeasure& TrafficLogFeed::RowMeasure() {
    const QFont font = view_.document()->defaultFont();
    if (!measuredFont_ || *measuredFont_ != font) {
        measure_ = MeasureTrafficLogRows(view_);
        measuredFont_ = font;
    }
    measure_.rowWidth = view_.viewport()->width();
    return measure_;
}

void TrafficLogFeed::Flush() {
    timer_.stop();
    if (!due_)
        return;
    QElapsedTimer took;
    took.start();
    const TrafficLogTail tail = WithinRowCapacity(SurvivingTail(waiting_, kTrafficLogMaxRows),
                                                  kTrafficLogMaxRows, RowMeasure());
    if (tail.fillsLog)
        ClearLog(view_);
    AppendTrafficLog(view_, tail.text);
    waiting_.clear();
    due_ = false;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::nanoseconds(took.nsecsElapsed()));
    const auto longest = std::max(interval_, kTrafficLogLongestInterval);
    timer_.setInterval(std::clamp(spent * (kTrafficLogTimeShareDivisor - 1), interval_, longest));
}

} // namespace torvane

#include "app/moc_traffic_log_feed.cpp"
