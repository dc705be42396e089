// The Data page's plot over a full hour, drawn offscreen at the plot's place in the window's
// design size with the 1 h span, in three loads kept in the plot's history:
//   - all 40 channels at 100 frames a second each, every one plotted (14.4 M samples);
//   - V, M and N at 100 frames a second (1.08 M samples), the reference for the 40;
//   - V, M and N at 1,000 frames a second (10.8 M samples), the most the three keep.
// A redraw is what the plot's timer runs: thinning to one column per pixel, handing the points to
// QCustomPlot, and its replot, until the event loop is idle. Live, thinning reads only the columns
// new samples fell into; the first redraw, which reads every column (as one after a resize, a
// new span or a pan does), is shown apart. Beside each, in the same run,
// QCustomPlot replotting the same points already handed over, so "vs replot" says what thinning
// adds to drawing; and "40 vs 3" compares the 40 channels' redraw with the three's.
//
// Memory: the history's own count of its bytes, beside the 12 bytes a sample of a plain (64-bit
// time, 32-bit value) array; and for the first load, which starts from a fresh heap, the
// process's resident memory before and after it was added.
#include "app/telemetry_plot.h"
#include "harness/offscreen.h"
#include "support/stats.h"

#include <QApplication>
#include <qcustomplot.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kHourSeconds = 3600;
constexpr int kRuns = 200;
constexpr double kThreeChannelBudgetMs = 5.0;
constexpr double kFrameBudgetMs = 1000.0 / 60.0; // one frame at 60 Hz
constexpr double kMemoryBudgetMb = 200.0;
// The plot's place in the window at its design size (fmain.ui).
constexpr int kPlotWidth = 714;
constexpr int kPlotHeight = 215;
constexpr double kPlainSampleBytes = 12.0;

struct Load {
    const char* name;
    std::string_view letters;
    std::int64_t framesPerSecond;
};

struct Result {
    double firstRedrawMs = 0; // every column read: the first redraw, or one after a resize
    torvane::bench::Summary redraw;
    torvane::bench::Summary thinning;
    torvane::bench::Summary replot;
    std::size_t points = 0;
    std::int64_t samples = 0;
    double historyMb = 0;
    double residentBeforeMb = 0;
    double residentAfterMb = 0;
};

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// What a robot might send on `letter` at sample `i` of a rate of `perSecond`: the battery
// draining with noise, the motors ramping up and down, every other channel a slow triangle of
// its own period with a little noise.
std::int32_t ValueOf(char letter, std::int64_t i, std::int64_t perSecond) {
    const std::int64_t ms = i * 1000 / perSecond;
    switch (letter) {
    case 'V':
        return static_cast<std::int32_t>(3200 - ms / 3600 + (i * 7919) % 13);
    case 'M':
        return static_cast<std::int32_t>((ms / 100) % 3000 - 1500);
    case 'N':
        return static_cast<std::int32_t>(1500 - (ms / 70) % 3000);
    default: {
        const std::int64_t period = 20'000 + letter * 977; // ms
        const std::int64_t phase = ms % period;
        const std::int64_t triangle = phase < period / 2 ? phase : period - phase;
        return static_cast<std::int32_t>(triangle / 10 + (i * 31 + letter) % 7);
    }
    }
}

Result Measure(const Load& load) {
    Result result;
    torvane::TelemetryPlot plot;
    const torvane::TrafficTime start = torvane::TrafficClock::now();
    torvane::TrafficTime now = start;
    plot.SetClock([&now] { return now; });
    torvane::ChannelMap map = torvane::ChannelMap::Defaults(0.0039, 10.0);
    for (const char letter : load.letters)
        map.Find(letter)->plotted = true;
    plot.SetChannelMap(map);
    plot.SetBatteryThreshold(10.0);
    plot.SetSpan(torvane::TelemetryPlot::Span::OneHour);
    plot.resize(kPlotWidth, kPlotHeight);
    plot.show();
    QCoreApplication::processEvents();

    result.residentBeforeMb = ResidentMegabytes();
    const std::int64_t perChannel = kHourSeconds * load.framesPerSecond;
    const auto period = std::chrono::microseconds(1'000'000 / load.framesPerSecond);
    for (std::int64_t i = 0; i < perChannel; ++i) {
        now = start + i * period;
        for (const char letter : load.letters)
            plot.AddFrame(
                {torvane::Link::Udp, letter, ValueOf(letter, i, load.framesPerSecond), 0, now});
    }
    result.residentAfterMb = ResidentMegabytes();
    result.samples = perChannel * static_cast<std::int64_t>(load.letters.size());
    result.historyMb = static_cast<double>(plot.History().Bytes()) / 1e6;

    const auto first = Clock::now();
    plot.Redraw();
    QCoreApplication::processEvents();
    result.firstRedrawMs = Milliseconds(Clock::now() - first);

    std::vector<double> redraws;
    std::vector<double> replots;
    std::vector<double> thinnings;
    for (int run = 0; run < kRuns; ++run) {
        // A new frame moves the window on by a millisecond, as live data does.
        now += 1ms;
        auto begin = Clock::now();
        plot.Redraw();
        const auto handedOver = Clock::now();
        QCoreApplication::processEvents();
        redraws.push_back(Milliseconds(Clock::now() - begin));
        thinnings.push_back(Milliseconds(handedOver - begin));

        begin = Clock::now();
        plot.Plot().replot(QCustomPlot::rpImmediateRefresh);
        replots.push_back(Milliseconds(Clock::now() - begin));
    }
    result.redraw = torvane::bench::Summarize(redraws);
    result.replot = torvane::bench::Summarize(replots);
    result.thinning = torvane::bench::Summarize(thinnings);
    for (const char letter : load.letters)
        result.points += static_cast<std::size_t>(plot.Graph(letter)->data()->size());
    return result;
}

double Ratio(double value, double reference) {
    return reference > 0 ? value / reference : 0.0;
}

void PrintRow(const char* name, const torvane::bench::Summary& summary, double reference) {
    std::printf("%-30s %9.2f %9.2f %9.2f %9.2f\n", name, summary.median, summary.p99, summary.max,
                Ratio(summary.median, reference));
}

} // namespace

int main(int argc, char* argv[]) {
    torvane::harness::UseOffscreenUnlessChosen();
    QApplication application(argc, argv);

    // The 40 first, from a fresh heap, so the process's growth over its hour is its own.
    const Load loads[] = {
        {"40 channels at 100/s", torvane::kChannelLetters, 100},
        {"V, M, N at 100/s", "VMN", 100},
        {"V, M, N at 1,000/s", "VMN", 1000},
    };
    std::vector<Result> results;
    for (const Load& load : loads)
        results.push_back(Measure(load));

    std::printf("Plot redraw, full hour, %dx%d, %d runs each\n", kPlotWidth, kPlotHeight, kRuns);
    for (std::size_t at = 0; at < results.size(); ++at) {
        const Result& result = results[at];
        std::printf("\n%s (%lld samples)\n", loads[at].name,
                    static_cast<long long>(result.samples));
        std::printf("%-30s %9s %9s %9s %9s\n", "", "median ms", "p99 ms", "max ms", "vs replot");
        PrintRow("redraw (thin + replot)", result.redraw, result.replot.median);
        PrintRow("  of which thin + hand over", result.thinning, result.replot.median);
        PrintRow("replot of the same points", result.replot, result.replot.median);
        const double plainMb = static_cast<double>(result.samples) * kPlainSampleBytes / 1e6;
        std::printf("first redraw, every column read: %.2f ms\n", result.firstRedrawMs);
        std::printf("points handed to QCustomPlot: %zu\n", result.points);
        std::printf("history: %.1f MB (%.2f bytes a sample; plain 12-byte samples: %.1f MB, "
                    "ratio %.2f)\n",
                    result.historyMb, result.historyMb * 1e6 / static_cast<double>(result.samples),
                    plainMb, result.historyMb / plainMb);
        if (at == 0)
            std::printf("resident memory: %.1f MB before, %.1f MB after the hour (%.1f MB more)\n",
                        result.residentBeforeMb, result.residentAfterMb,
                        result.residentAfterMb - result.residentBeforeMb);
    }

    const Result& forty = results[0];
    const Result& three = results[1];
    const Result& threeFast = results[2];
    std::printf("\n40 vs 3 channels at 100/s, redraw median: %.2f ms against %.2f ms, ratio %.2f\n",
                forty.redraw.median, three.redraw.median,
                Ratio(forty.redraw.median, three.redraw.median));
    std::printf("40 channels: redraw median within one 60 Hz frame (%.1f ms): %s; history "
                "within %.0f MB: %s\n",
                kFrameBudgetMs, forty.redraw.median <= kFrameBudgetMs ? "yes" : "no",
                kMemoryBudgetMb, forty.historyMb <= kMemoryBudgetMb ? "yes" : "no");
    const bool within = threeFast.redraw.median <= kThreeChannelBudgetMs &&
                        threeFast.redraw.p99 <= kThreeChannelBudgetMs;
    std::printf("V, M, N at 1,000/s: redraw within %.0f ms (median and p99): %s\n",
                kThreeChannelBudgetMs, within ? "yes" : "no");
    return 0;
}
