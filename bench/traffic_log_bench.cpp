// Traffic log append, timed. A 20-byte frame line into a nearly empty log against the same line
// into a log full at 1000 rows, where each append also removes the oldest row: both edit only
// the ends of the document, so the full log costs about two edits, not a thousand lines. Also a
// chunk of 1200 lines, and for contrast a frame added to one unbroken line of 1000 rows, which
// Qt lays out whole. Then what the window's feed does at display rate: one flush of the frames
// received in its interval, without and with line breaks.
#include "app/traffic_log.h"
#include "app/traffic_log_feed.h"

#include <QApplication>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Runs what the event loop has waiting (repaints, scroll bar updates) and lets the painting
// threads finish, so that none of it is timed with the next append.
void RunEventLoopOnce() {
    QCoreApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
}

constexpr auto kFrameLine = "V0000001AM0000001A\r\n"; // 20 bytes, one telemetry line
// A busy link hands over several chunks between two repaints of the window.
constexpr int kAppendsBetweenEvents = 10;

// The view shown offscreen at its design size, so rows wrap at the real width.
class ShownLog {
public:
    ShownLog() {
        torvane::PrepareTrafficLogView(view_);
        view_.resize(370, 303);
        view_.show();
        RunEventLoopOnce();
    }
    QPlainTextEdit& view() { return view_; }

private:
    QPlainTextEdit view_;
};

// With repetitions, the fastest one: the machine's other work only ever adds time.
double Fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

std::string Lines(int count) {
    std::string text;
    for (int n = 0; n < count; ++n)
        text += "line " + std::to_string(n) + "\r\n";
    return text;
}

// A frame line into a log of a few lines: the log is set back to its first line every few
// appends, outside the timing.
void BM_AppendFrameLineNearEmpty(benchmark::State& state) {
    ShownLog log;
    int appends = 0;
    for (auto _ : state) {
        torvane::AppendTrafficLog(log.view(), kFrameLine);
        if (++appends % kAppendsBetweenEvents == 0) {
            state.PauseTiming();
            RunEventLoopOnce();
            log.view().setPlainText(QStringLiteral("MemoDebug\n"));
            log.view().moveCursor(QTextCursor::End);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendFrameLineNearEmpty)->ComputeStatistics("min", Fastest);

// A frame line into a log full at 1000 rows: every append also removes the oldest row.
void BM_AppendFrameLineFull(benchmark::State& state) {
    ShownLog log;
    torvane::AppendTrafficLog(log.view(), Lines(torvane::kTrafficLogMaxRows));
    int appends = 0;
    for (auto _ : state) {
        torvane::AppendTrafficLog(log.view(), kFrameLine);
        if (++appends % kAppendsBetweenEvents == 0) {
            state.PauseTiming();
            RunEventLoopOnce();
            state.ResumeTiming();
        }
    }
    if (torvane::TrafficLogRowCount(log.view()) != torvane::kTrafficLogMaxRows)
        state.SkipWithError("the log did not stay full");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendFrameLineFull)->ComputeStatistics("min", Fastest);

// One chunk of 1200 lines into a near-empty log: 200 lines and "MemoDebug" go at once.
void BM_AppendTwelveHundredLines(benchmark::State& state) {
    ShownLog log;
    const std::string chunk = Lines(1200);
    for (auto _ : state) {
        torvane::AppendTrafficLog(log.view(), chunk);
        state.PauseTiming();
        RunEventLoopOnce();
        log.view().setPlainText(QStringLiteral("MemoDebug\n"));
        RunEventLoopOnce();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(chunk.size()));
}
BENCHMARK(BM_AppendTwelveHundredLines)->Unit(benchmark::kMillisecond);

// A frame with no line break into a log that is one unbroken line of frames, full at 1000 rows.
// Qt lays out a changed line whole, and with no space in it the search for a place to break
// each row runs to its end: this append costs in proportion to the whole line.
void BM_AppendFrameToUnbrokenFullLine(benchmark::State& state) {
    ShownLog log;
    std::string frames;
    for (int n = 0; n < 6000; ++n)
        frames += "V0000001A";
    torvane::AppendTrafficLog(log.view(), frames);
    RunEventLoopOnce();
    for (auto _ : state) {
        torvane::AppendTrafficLog(log.view(), "V0000001A");
        state.PauseTiming();
        RunEventLoopOnce();
        state.ResumeTiming();
    }
    if (torvane::TrafficLogRowCount(log.view()) != torvane::kTrafficLogMaxRows)
        state.SkipWithError("the log did not stay full");
}
BENCHMARK(BM_AppendFrameToUnbrokenFullLine)->Unit(benchmark::kMillisecond);

// Fills the log through a feed with `fill`, then times flushes of `count` chunks of `chunk`
// each, the amount one interval of the feed brings; the log must stay full.
void FlushRepeatedly(benchmark::State& state, const std::string& fill, std::string_view chunk) {
    ShownLog log;
    torvane::TrafficLogFeed feed(log.view(), std::chrono::hours(1));
    feed.Append(fill);
    feed.Flush();
    RunEventLoopOnce();
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int n = 0; n < count; ++n)
            feed.Append(chunk);
        feed.Flush();
        state.PauseTiming();
        RunEventLoopOnce();
        state.ResumeTiming();
    }
    if (torvane::TrafficLogRowCount(log.view()) != torvane::kTrafficLogMaxRows)
        state.SkipWithError("the log did not stay full");
}

// What the feed puts into the view in one flush: the frames of one interval at a given rate of
// one-frame datagrams, without line breaks, into a log that is one unbroken line full at 1000
// rows. The line is laid out whole, the new frames with it.
void BM_FlushFramesIntoUnbrokenFullLine(benchmark::State& state) {
    std::string frames;
    for (int n = 0; n < 6000; ++n)
        frames += "V0000001A";
    FlushRepeatedly(state, frames, "V0000001A");
}
// One frame, then 30 ms of one-frame datagrams at 10,000, 50,000 and 100,000 a second.
BENCHMARK(BM_FlushFramesIntoUnbrokenFullLine)
    ->Arg(1)
    ->Arg(300)
    ->Arg(1500)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond);

// The same with a CR LF after each frame, into a log full of such lines. From 1000 lines on,
// the new lines alone fill the log: the old ones go without being touched, the new ones beyond
// the last 1000 without being laid out.
void BM_FlushFrameLinesIntoFullLog(benchmark::State& state) {
    FlushRepeatedly(state, Lines(torvane::kTrafficLogMaxRows), "V0000001A\r\n");
}
BENCHMARK(BM_FlushFrameLinesIntoFullLog)
    ->Arg(1)
    ->Arg(300)
    ->Arg(1500)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
