// Traffic log feed: whatever the chunks and wherever the flushes fall, the fed view ends up as a
// view that got every chunk through AppendTrafficLog in turn.
#include "app/traffic_log_feed.h"

#include "app/traffic_log.h"

#include "test_support/event_wait.h"
#include "traffic_log_samples.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {
namespace traffic_log_feed_test {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::Chunked;
using testing::Frames;
using testing::Lines;

constexpr int kDesignWidth = 370;
constexpr int kDesignHeight = 303;
// Longer than any test: the tests flush, the timer never does.
constexpr std::chrono::milliseconds kNeverByItself = 1h;

// The chunks received between two flushes.
using Batch = std::vector<std::string>;

// `chunks` after `first`, in one batch.
Batch Then(std::string first, const Batch& chunks) {
    Batch batch{std::move(first)};
    batch.insert(batch.end(), chunks.begin(), chunks.end());
    return batch;
}

void ShowAtDesignSize(QPlainTextEdit& view) {
    PrepareTrafficLogView(view);
    view.resize(kDesignWidth, kDesignHeight);
    view.show();
}

struct FeedCase {
    const char* name;
    std::vector<Batch> batches;
};

void PrintTo(const FeedCase& row, std::ostream* out) {
    *out << row.name;
}

std::string CaseName(const ::testing::TestParamInfo<FeedCase>& row) {
    return row.param.name;
}

// Two views side by side, shown offscreen at the design size with the same font: the reference
// gets each chunk through AppendTrafficLog, with a turn of the event loop after it as between
// two receive events; the other gets them through a feed, flushed after each batch.
class TrafficLogFeedTest : public ::testing::TestWithParam<FeedCase> {
protected:
    void SetUp() override {
        ShowAtDesignSize(reference_);
        ShowAtDesignSize(fed_);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&reference_));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fed_));
        feed_ = new TrafficLogFeed(fed_, kNeverByItself);
    }

    void Receive(const std::vector<Batch>& batches) {
        for (const Batch& batch : batches) {
            for (const std::string& chunk : batch) {
                AppendTrafficLog(reference_, chunk);
                QCoreApplication::processEvents();
                feed_->Append(chunk);
            }
            feed_->Flush();
            QCoreApplication::processEvents();
        }
    }

    QPlainTextEdit reference_;
    QPlainTextEdit fed_;
    TrafficLogFeed* feed_ = nullptr; // the fed view's child
};

TEST_P(TrafficLogFeedTest, FedViewEndsAsTheViewThatGotEachChunk) {
    Receive(GetParam().batches);
    // Raw text: a no-break space stays one, a line break is a paragraph separator.
    EXPECT_EQ(fed_.document()->toRawText(), reference_.document()->toRawText());
    EXPECT_EQ(TrafficLogRowCount(fed_), TrafficLogRowCount(reference_));
    EXPECT_LE(TrafficLogRowCount(fed_), kTrafficLogMaxRows);
    EXPECT_EQ(fed_.textCursor().position(), reference_.textCursor().position());
    EXPECT_EQ(fed_.textCursor().anchor(), reference_.textCursor().anchor());
    EXPECT_EQ(fed_.verticalScrollBar()->maximum(), reference_.verticalScrollBar()->maximum());
    // Where the view scrolls to depends on how the text came, for the reference too; the newest
    // text must be in view.
    EXPECT_TRUE(fed_.viewport()->rect().contains(fed_.cursorRect()));
    EXPECT_FALSE(feed_->HasWaiting());
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, TrafficLogFeedTest,
    ::testing::Values(
        FeedCase{"CrLfSplitOverTwoChunks", {{"a\r", "\nb"}}},
        FeedCase{"CrLfSplitOverTwoFlushes", {{"a\r"}, {"\nb\r"}, {"\n"}}},
        FeedCase{"EveryKindOfLineBreak", {{"a\r\nb\rc\nd\n\re\r\r\n", "\r\n"}}},
        FeedCase{"ControlBytes", {{"\0\x1b\t\x7f\x80\x9f\xa0\xad\xff"s, "\r"}, {"\x01\n"}}},
        FeedCase{"EmptyChunksBetweenOthers", {{"", "V0000001A", ""}, {""}, {"\r", "", "\n"}}},
        // The prepared view has its caret at the start; an empty chunk brings it to the end.
        FeedCase{"OnlyAnEmptyChunk", {{""}}},
        // Line breaks only, so the ends of the log only ever hold whole lines.
        FeedCase{"ExactlyTheBoundFillsTheLog", {{Lines(1, kTrafficLogMaxRows)}}},
        FeedCase{"OneLineOverTheBound", {{Lines(1, kTrafficLogMaxRows + 1)}}},
        FeedCase{"ManyLinesInManyChunksOfOneFlush", {Chunked(Lines(1, 1500), 100)}},
        FeedCase{"OverTheBoundOverSeveralFlushes",
                 {Chunked(Lines(1, 700), 70), Chunked(Lines(701, 700), 70), {"tail"}}},
        // A line the log holds unfinished goes on in the next flush: the rest joins it while
        // the line can survive, and it all goes when the new lines alone fill the log.
        FeedCase{"UnfinishedLineSurvives", {{"partial"}, {"-end\n" + Lines(1, 998)}}},
        FeedCase{"UnfinishedLinePushedOut", {{"partial"}, {"-end\n" + Lines(1, 1200)}}},
        FeedCase{"UnfinishedLinePushedOutByALaterFlush",
                 {{"partial"}, {"-end\n" + Lines(1, kTrafficLogMaxRows - 1)}, {"\n"}}},
        // One unbroken line wraps into many rows; it can be cut only where its rows begin.
        FeedCase{"LongUnbrokenLine", {Chunked(Frames(100), 9), Chunked(Frames(100), 9)}},
        FeedCase{"UnbrokenLineLongerThanTheBound",
                 {Chunked(Frames(3000), 900), Chunked(Frames(3000), 900)}},
        FeedCase{"SpacedLineLongerThanTheBound", {Chunked(Frames(6000, " "), 1000)}},
        // The new lines fill the log from a wrapped line on: the rows trimmed after the cut
        // end inside it.
        FeedCase{"CutLeavesTheEndOfAWrappedLine",
                 {{Lines(1, 50) + Frames(100) + "\n" + Lines(51, kTrafficLogMaxRows - 1)}}},
        // The wrapped line is the last the cut leaves out.
        FeedCase{"CutRightAfterAWrappedLine",
                 {{Lines(1, 50) + Frames(100) + "\n" + Lines(51, kTrafficLogMaxRows)}}},
        // A wrapped line already in the log: the next flush trims some of its rows, or pushes
        // it out whole.
        FeedCase{"OldWrappedLineLosesSomeRows",
                 {Chunked(Frames(300), 90), Then("\n", Chunked(Lines(1, 990), 99))}},
        FeedCase{"OldWrappedLinePushedOut",
                 {Chunked(Frames(300), 90), Then("\n", Chunked(Lines(1, 1000), 100))}}),
    CaseName);

// A flood of unbroken traffic: one line far longer than all rows of the log together. The feed
// lays out only the end that the rows can hold, so its rows may begin a few characters off from
// those of a view that laid the whole line out; the log must still be full, end with the newest
// text, and hold what that view holds within less than a row.
TEST_F(TrafficLogFeedTest, LineLongerThanAllRowsShowsItsNewestEnd) {
    const std::string flood = Frames(20000);
    Receive({Chunked(flood, 9000)});
    const std::string fed = fed_.toPlainText().toStdString();
    const std::string reference = reference_.toPlainText().toStdString();
    EXPECT_EQ(TrafficLogRowCount(fed_), kTrafficLogMaxRows);
    EXPECT_EQ(TrafficLogRowCount(reference_), kTrafficLogMaxRows);
    ASSERT_LT(fed.size(), flood.size() / 2);
    EXPECT_TRUE(flood.ends_with(fed)) << "the log holds text that was never received";
    const TrafficLogRowMeasure measure = MeasureTrafficLogRows(fed_);
    double narrowest = measure.rowWidth;
    for (const char c : std::string_view("V0123456789ABCDEF"))
        narrowest = std::min(narrowest, measure.advance[static_cast<unsigned char>(c)]);
    const auto mostInARow = static_cast<std::ptrdiff_t>(measure.rowWidth / narrowest) + 1;
    EXPECT_LT(std::abs(std::ssize(fed) - std::ssize(reference)), mostInARow);
    EXPECT_TRUE(fed_.textCursor().atEnd());
    EXPECT_TRUE(fed_.viewport()->rect().contains(fed_.cursorRect()));
}

class TrafficLogFeedTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShowAtDesignSize(view_);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    }

    QPlainTextEdit view_;
};

TEST_F(TrafficLogFeedTimerTest, ChunkWaitsForTheTimerThenShows) {
    auto* feed = new TrafficLogFeed(view_);
    feed->Append("V0000001A\r");
    feed->Append("\nM00000010");
    EXPECT_EQ(view_.toPlainText(), "");
    ASSERT_TRUE(testing::WaitUntil([&] { return !feed->HasWaiting(); }));
    EXPECT_EQ(view_.toPlainText(), "V0000001A\n\nM00000010");
}

TEST(TrafficLogFeedLifetimeTest, ViewGoingWithTextWaitingTakesTheFeedAlong) {
    auto view = std::make_unique<QPlainTextEdit>();
    PrepareTrafficLogView(*view);
    const QPointer<TrafficLogFeed> feed = new TrafficLogFeed(*view, 1ms);
    feed->Append("V0000001A");
    view.reset();
    EXPECT_TRUE(feed.isNull());
    testing::ProcessEventsFor(10ms); // the timer's moment comes and goes
}

} // namespace traffic_log_feed_test
} // namespace torvane
