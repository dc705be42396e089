// The Data page's plot over a full hour: an hour at 1,000 frames a second on V, M and N (3.6 M
// samples each) kept in the plot's history, drawn offscreen at the plot's place in the window's
// design size with the 1 h span. A redraw is what the plot's timer runs: thinning to one column
// per pixel, handing the points to QCustomPlot, and its replot, until the event loop is idle.
// The reference in the same run is QCustomPlot replotting the same points already handed over,
// so "vs replot" says what thinning adds to drawing.
//
// Memory: the history's own count of bytes for the three series, and the process's resident
// memory before and after they were added, beside the 12 bytes a sample of a plain
// (64-bit time, 32-bit value) array.
#include "app/telemetry_plot.h"
#include "harness/offscreen.h"
#include "support/stats.h"

#include <QApplication>
#include <qcustomplot.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kSamples = 3'600'000; // an hour at 1,000 a second
constexpr int kRuns = 200;
constexpr double kBudgetMs = 5.0;
// The plot's place in the window at its design size (fmain.ui).
constexpr int kPlotWidth = 714;
constexpr int kPlotHeight = 215;
constexpr double kPlainSampleBytes = 12.0;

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

} // namespace

int main(int argc, char* argv[]) {
    torvane::harness::UseOffscreenUnlessChosen();
    QApplication application(argc, argv);

    torvane::TelemetryPlot plot;
    const torvane::TrafficTime start = torvane::TrafficClock::now();
    torvane::TrafficTime now = start;
    plot.SetClock([&now] { return now; });
    plot.SetVoltageConversion(0.0039);
    plot.SetBatteryThreshold(10.0);
    plot.SetSpan(torvane::TelemetryPlot::Span::OneHour);
    plot.resize(kPlotWidth, kPlotHeight);
    plot.show();
    QCoreApplication::processEvents();

    const double residentBefore = ResidentMegabytes();
    for (std::int64_t i = 0; i < kSamples; ++i) {
        now = start + std::chrono::milliseconds(i);
        // Battery draining with noise, motors ramping up and down.
        const auto battery = static_cast<std::int32_t>(3200 - i / 3600 + (i * 7919) % 13);
        const auto motor0 = static_cast<std::int32_t>((i / 100) % 3000 - 1500);
        const auto motor1 = static_cast<std::int32_t>(1500 - (i / 70) % 3000);
        plot.AddFrame({torvane::Link::Udp, 'V', battery, 0, now});
        plot.AddFrame({torvane::Link::Udp, 'M', motor0, 0, now});
        plot.AddFrame({torvane::Link::Serial, 'N', motor1, 0, now});
    }
    const double residentAfter = ResidentMegabytes();
    const double historyMb = static_cast<double>(plot.History().Bytes()) / 1e6;
    const double plainMb = 3.0 * kSamples * kPlainSampleBytes / 1e6;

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
    const auto redraw = torvane::bench::Summarize(redraws);
    const auto replot = torvane::bench::Summarize(replots);
    const auto thinning = torvane::bench::Summarize(thinnings);
    std::size_t points = 0;
    for (const char channel : {'V', 'M', 'N'})
        points += static_cast<std::size_t>(plot.Graph(channel)->data()->size());

    std::printf("Plot redraw, full hour (3 x %lld samples), %dx%d, %d runs\n",
                static_cast<long long>(kSamples), kPlotWidth, kPlotHeight, kRuns);
    std::printf("%-28s %9s %9s %9s %9s\n", "", "median ms", "p99 ms", "max ms", "vs replot");
    std::printf("%-28s %9.2f %9.2f %9.2f %9.2f\n", "redraw (thin + replot)", redraw.median,
                redraw.p99, redraw.max, replot.median > 0 ? redraw.median / replot.median : 0.0);
    std::printf("%-28s %9.2f %9.2f %9.2f %9.2f\n", "  of which thin + hand over", thinning.median,
                thinning.p99, thinning.max,
                replot.median > 0 ? thinning.median / replot.median : 0.0);
    std::printf("%-28s %9.2f %9.2f %9.2f %9.2f\n", "replot of the same points", replot.median,
                replot.p99, replot.max, 1.0);
    std::printf("points handed to QCustomPlot: %zu (for %lld samples)\n", points,
                static_cast<long long>(3 * kSamples));
    std::printf("history: %.1f MB (%.2f bytes a sample; plain 12-byte samples: %.1f MB, ratio "
                "%.2f)\n",
                historyMb, historyMb * 1e6 / (3.0 * kSamples), plainMb, historyMb / plainMb);
    std::printf("resident memory: %.1f MB before, %.1f MB after the hour (%.1f MB more)\n",
                residentBefore, residentAfter, residentAfter - residentBefore);
    const bool within = redraw.median <= kBudgetMs && redraw.p99 <= kBudgetMs;
    std::printf("redraw within %.0f ms (median and p99): %s\n", kBudgetMs, within ? "yes" : "no");
    return 0;
}
