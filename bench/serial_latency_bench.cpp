// Serial delay: a frame written to the master side of a pseudo-terminal, to its readout showing
// in the real window (shown offscreen). The frame's value is its number, so the GUI thread tells
// which frame a readout change shows and takes the time there, on textChanged. A frame that came
// in one chunk with a later one never shows by itself (the readout shows a chunk's last value);
// it counts as shown when that later frame shows. Beside it, in the same run and the same way, a
// bare QSerialPort in the same thread that only reads the line.
#include "harness/event_wait.h"
#include "harness/offscreen.h"
#include "harness/pseudo_terminal.h"
#include "support/bench_window.h"
#include "support/frame_text.h"
#include "support/stats.h"

#include "ui_fmain.h"

#include <QApplication>
#include <QSerialPort>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using torvane::bench::Summary;
using torvane::harness::PseudoTerminal;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kFrames = 2000;
// 500 frames per second: modest beside the ~1,150 ten-byte lines a 115200-baud line carries.
constexpr auto kFramePeriod = 2ms;
constexpr auto kSettleTime = 100ms;
constexpr auto kTailLimit = 5s;

std::int64_t Now() {
    return Clock::now().time_since_epoch().count();
}

// Send and arrival times of each frame, in clock ticks; 0 while unknown.
class Timeline {
public:
    Timeline() : sent_(new std::atomic<std::int64_t>[kFrames]), arrived_(kFrames, 0) {
        for (std::int64_t i = 0; i < kFrames; ++i)
            sent_[i] = 0;
    }
    void NoteSent(std::int64_t frame) { sent_[frame] = Now(); }
    // A readout showing `value`: the arrival of that frame, if it is one of ours.
    void NoteShown(std::int64_t value) {
        if (value >= 0 && value < kFrames && arrived_[value] == 0) {
            arrived_[value] = Now();
            ++seen_;
        }
    }
    std::int64_t Seen() const { return seen_; }
    // Every frame's delay; a superseded frame takes the time of the next frame shown.
    Summary DelaysMs() const {
        std::vector<double> delays;
        std::int64_t shownAt = 0;
        for (std::int64_t i = kFrames - 1; i >= 0; --i) {
            if (arrived_[i] != 0)
                shownAt = arrived_[i];
            if (shownAt != 0 && sent_[i] != 0)
                delays.push_back(
                    std::chrono::duration<double, std::milli>(Clock::duration(shownAt - sent_[i]))
                        .count());
        }
        return torvane::bench::Summarize(std::move(delays));
    }

private:
    std::unique_ptr<std::atomic<std::int64_t>[]> sent_;
    std::vector<std::int64_t> arrived_;
    std::int64_t seen_ = 0;
};

std::string Line(std::int64_t frame) {
    std::string text;
    torvane::bench::AppendFrame(text, 'M', static_cast<std::uint32_t>(frame));
    return text + "\r\n";
}

// Writes the frames at a steady pace from a thread of its own, as the robot would.
void WriteFrames(PseudoTerminal& line, Timeline& timeline, std::atomic<bool>& done) {
    const auto start = Clock::now();
    for (std::int64_t i = 0; i < kFrames; ++i) {
        std::this_thread::sleep_until(start + i * kFramePeriod);
        const std::string text = Line(i);
        timeline.NoteSent(i);
        if (!line.WriteAll(text))
            break;
    }
    done = true;
}

// Runs the writer and the event loop until every frame showed or the tail limit ran out.
void Measure(PseudoTerminal& line, Timeline& timeline) {
    std::atomic<bool> done{false};
    std::thread writer([&] { WriteFrames(line, timeline, done); });
    torvane::harness::WaitUntil([&] { return done.load() && timeline.Seen() == kFrames; },
                                kFramePeriod * kFrames + kTailLimit);
    writer.join();
}

// The reference: QSerialPort on a line of its own, reading each line's value as it completes.
Summary MeasureBare(std::int64_t& seen) {
    PseudoTerminal line;
    Timeline timeline;
    QSerialPort port;
    port.setPortName(line.Path());
    port.setBaudRate(QSerialPort::Baud115200);
    if (!port.open(QIODevice::ReadWrite)) {
        std::printf("bare QSerialPort: cannot open %s\n", qPrintable(line.Path()));
        return {};
    }
    QByteArray pending;
    QObject::connect(&port, &QSerialPort::readyRead, &port, [&] {
        pending += port.readAll();
        qsizetype end = 0;
        while ((end = pending.indexOf("\r\n")) >= 0) {
            const QByteArray frame = pending.left(end);
            pending.remove(0, end + 2);
            if (frame.size() == 9 && frame[0] == 'M')
                timeline.NoteShown(frame.mid(1).toLongLong(nullptr, 16));
        }
    });
    Measure(line, timeline);
    seen = timeline.Seen();
    return timeline.DelaysMs();
}

Summary MeasureWindow(std::int64_t& seen, std::size_t& errors) {
    PseudoTerminal line;
    Timeline timeline;
    torvane::bench::BenchWindow window;
    window.Controls().EditSerialName->setText(line.Path());
    window.Controls().BOpenSerial->click();
    if (!window.Window().Session().SerialOpen()) {
        std::printf("window: the serial port did not open\n");
        errors = window.Errors().size() + 1;
        return {};
    }
    window.Window().Session().DropFramesUnderWay();
    torvane::harness::ProcessEventsFor(kSettleTime);
    QObject::connect(window.Controls().EditM0Speed, &QLineEdit::textChanged,
                     window.Controls().EditM0Speed,
                     [&](const QString& text) { timeline.NoteShown(text.toLongLong()); });
    Measure(line, timeline);
    seen = timeline.Seen();
    errors = window.Errors().size();
    return timeline.DelaysMs();
}

void PrintRow(const char* receiver, std::int64_t seen, const Summary& s, const Summary& bare) {
    std::printf("%-18s %7lld %7zu %10.3f %10.3f %10.3f %12.2f %10.2f\n", receiver,
                static_cast<long long>(seen), s.count, s.median, s.p99, s.max,
                bare.median > 0 ? s.median / bare.median : 0.0,
                bare.p99 > 0 ? s.p99 / bare.p99 : 0.0);
}

} // namespace

int main(int argc, char* argv[]) {
    torvane::harness::UseOffscreenUnlessChosen();
    QApplication application(argc, argv);

    std::printf("Serial delay through a pseudo-terminal: %lld frames, one every %lld ms, write to "
                "readout (textChanged)\n",
                static_cast<long long>(kFrames),
                static_cast<long long>(std::chrono::milliseconds(kFramePeriod).count()));
    std::printf("%-18s %7s %7s %10s %10s %10s %12s %10s\n", "receiver", "seen", "timed",
                "median ms", "p99 ms", "max ms", "median/bare", "p99/bare");
    std::int64_t bareSeen = 0, windowSeen = 0;
    std::size_t errors = 0;
    const Summary bare = MeasureBare(bareSeen);
    PrintRow("bare QSerialPort", bareSeen, bare, bare);
    const Summary window = MeasureWindow(windowSeen, errors);
    PrintRow("window", windowSeen, window, bare);
    std::printf("seen: frames whose own value showed; timed: frames with a delay, superseded ones "
                "timed by the later frame of their chunk\n");
    if (errors > 0)
        std::printf("the window raised %zu error(s)\n", errors);
    return errors > 0 ? 1 : 0;
}
