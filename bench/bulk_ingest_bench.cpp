// Bulk frames end to end: frames back to back ("M", "N", "V" in turn, each carrying its own
// number), written to a pseudo-terminal in 64 KiB writes, and sent in 63,000-byte datagrams of
// 7,000 frames, into the real window shown offscreen. Frames applied per second is the known
// count sent over the time until the last frame's value shows; the final readouts are checked.
// Beside it, in the same run, TChannels::Feed alone on the same bytes in the same chunk sizes.
// Both window paths run twice: as they are, and recording the session into a file.
#include "harness/event_wait.h"
#include "harness/offscreen.h"
#include "harness/pseudo_terminal.h"
#include "support/bench_recording.h"
#include "support/bench_window.h"
#include "support/final_readouts.h"
#include "support/frame_text.h"
#include "support/lateness_probe.h"
#include "support/loopback_sender.h"
#include "support/stats.h"

#include "channels/channels.h"
#include "ui_fmain.h"

#include <QApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using torvane::bench::FinalReadouts;
using torvane::bench::kFrameBytes;
using torvane::bench::LatenessProbe;
using Clock = std::chrono::steady_clock;

// A multiple of three, so with "M", "N", "V" in turn the last frame, number 2,999,999, is a "V".
// MeasureSerial relies on this: it takes the battery readout's final text as the end of the
// stream.
constexpr std::uint64_t kSerialFrames = 3'000'000;   // 27 MB
// Not a multiple of the 9-byte frame: 65,536 is 7,281 frames and 7 bytes over, so writes end
// inside a frame and the decoder has to carry the rest into the next chunk.
constexpr std::size_t kSerialWriteBytes = 64 * 1024; // one write to the master side
// At 9 bytes a frame this stays below the 65,507 bytes a UDP datagram over IPv4 can carry; 7,279
// frames would no longer fit.
constexpr std::uint64_t kFramesPerDatagram = 7'000;  // 63,000 bytes
constexpr std::int64_t kDatagrams = 400;             // 2,800,000 frames
// Datagrams sent ahead of the window: well inside its receive buffer, so none is lost and
// the window never waits for the sender.
constexpr std::int64_t kDatagramCredit = 16;
// The limit for each wait on its own, not for the whole run; a wait that runs out lets the
// measurement go on to its checks, which then report what is missing.
constexpr auto kRunLimit = 120s;
constexpr int kFeedPasses = 3;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The defaults are what a run that could not start returns: no rate, and readoutsRight false,
// which makes the program exit with 1.
struct WindowResult {
    double framesPerSecond = 0;
    bool readoutsRight = false;
    std::int64_t readoutUpdates = 0; // chunks that changed the motor 0 readout
    double maxLatenessMs = 0;
    std::int64_t lostDatagrams = 0;
    std::uint64_t recordedBytes = 0; // the recording file's size, when recording
};

// Recording the window's session while measuring, when asked; stopped (written out and synced)
// once the measurement is taken, outside the time measured.
class OptionalRecording {
public:
    // Without recording the pointer stays null, and Finish takes that as its sign to do nothing.
    // An object of this class is declared after its window, so it is destroyed before the session
    // it records.
    OptionalRecording(torvane::bench::BenchWindow& window, bool recording) {
        if (recording)
            recording_ =
                std::make_unique<torvane::bench::BenchRecording>(window.Window().Session());
    }
    std::uint64_t Finish(std::size_t& errors) {
        if (!recording_)
            return 0;
        // Finish comes before the look at Error, so that trouble met while finishing is reported
        // too. An error adds one to the caller's count, and the size is returned all the same.
        const std::uint64_t bytes = recording_->Finish();
        if (!recording_->Error().isEmpty()) {
            std::printf("recording: %s\n", qPrintable(recording_->Error()));
            ++errors;
        }
        return bytes;
    }

private:
    std::unique_ptr<torvane::bench::BenchRecording> recording_;
};

// TChannels::Feed alone, with a handler that only counts; the median of a few passes.
double FeedFramesPerSecond(std::string_view bytes, std::size_t chunk,
                           std::uint64_t expectedFrames) {
    std::vector<double> rates;
    for (int pass = 0; pass < kFeedPasses; ++pass) {
        std::uint64_t frames = 0;
        std::int32_t last = 0;
        // A new decoder for each pass, so no partial frame or other state carries over from the
        // pass before.
        torvane::TChannels decoder(
            [&](char, std::int32_t value, std::int32_t) {
                ++frames;
                last = value;
            },
            8);
        decoder.DropFrameUnderWay();
        const auto start = Clock::now();
        // substr on a string_view copies nothing and shortens the last chunk by itself: 27,000,000
        // bytes in chunks of 65,536 make 411 full ones and a last one of 64,704.
        for (std::size_t at = 0; at < bytes.size(); at += chunk)
            decoder.Feed(bytes.substr(at, chunk));
        const double seconds = Seconds(Clock::now() - start);
        // Frames are numbered from 0, so the last of 3,000,000 has to carry 2,999,999. A mismatch
        // is printed but does not change the exit code, and the rate counts the frames really
        // decoded.
        if (frames != expectedFrames || last != static_cast<std::int32_t>(expectedFrames - 1))
            std::printf("Feed: %llu frames decoded, %llu expected\n",
                        static_cast<unsigned long long>(frames),
                        static_cast<unsigned long long>(expectedFrames));
        rates.push_back(static_cast<double>(frames) / seconds);
    }
    return torvane::bench::Summarize(rates).median;
}

// Drives a new window through its own controls: a writer thread fills the pseudo-terminal while
// this thread runs the event loop, and the handlers connected below note progress and the moment
// the last value shows.
WindowResult MeasureSerial(const std::string& stream, bool recording, std::size_t& errors) {
    // Declared before the window, so it is destroyed after it and the port's other end exists for
    // as long as the window does.
    torvane::harness::PseudoTerminal line;
    torvane::bench::BenchWindow window;
    auto& controls = window.Controls();
    controls.EditSerialName->setText(line.Path());
    controls.BOpenSerial->click();
    WindowResult result;
    if (!window.Window().Session().SerialOpen()) {
        std::printf("window: the serial port did not open\n");
        ++errors;
        return result;
    }
    window.Window().Session().DropFramesUnderWay();
    OptionalRecording record(window, recording);

    const FinalReadouts final(kSerialFrames);
    // The default time point means "not shown yet"; the wait below ends when the handler replaces
    // it.
    Clock::time_point shown{};
    QObject::connect(controls.EditM0Speed, &QLineEdit::textChanged, controls.EditM0Speed,
                     [&] { ++result.readoutUpdates; });
    // The time is taken in the handler, at the change itself, so however long the wait below takes
    // to notice does not count against the window.
    QObject::connect(controls.EditBatVoltageRaw, &QLineEdit::textChanged,
                     controls.EditBatVoltageRaw, [&](const QString& text) {
                         if (text == final.raw)
                             shown = Clock::now();
                     });
    LatenessProbe probe;
    probe.Start();
    const auto start = Clock::now();
    // The writes need a thread of their own: the terminal buffers far less than 27 MB, and writing
    // from this thread would keep the event loop, and with it the window, from running.
    std::thread writer([&] {
        for (std::size_t at = 0; at < stream.size(); at += kSerialWriteBytes)
            if (!line.WriteAll(std::string_view(stream).substr(at, kSerialWriteBytes)))
                break;
    });
    torvane::harness::WaitUntil([&] { return shown != Clock::time_point{}; }, kRunLimit);
    // The writer uses the line and the stream by reference, and destroying a std::thread that was
    // not joined ends the program.
    writer.join();
    probe.Stop();
    result.framesPerSecond = static_cast<double>(kSerialFrames) / Seconds(shown - start);
    result.readoutsRight = final.ShownBy(controls);
    result.maxLatenessMs = probe.MaxLatenessMs();
    result.recordedBytes = record.Finish(errors);
    errors += window.Errors().size();
    return result;
}

// Unlike the serial run, the end is found by counting: the M0 handler turns the window's frame
// count into whole datagrams, which both paces the sender and ends the wait.
WindowResult MeasureUdp(const std::vector<std::string>& datagrams, bool recording,
                        std::size_t& errors) {
    torvane::bench::BenchWindow window;
    OptionalRecording record(window, recording);
    auto& controls = window.Controls();
    const std::uint64_t frames = kFramesPerDatagram * datagrams.size();
    const FinalReadouts final(frames);
    WindowResult result;
    // Readouts change once for the datagrams handled together; the window's frame count then
    // tells how many datagrams that was.
    std::atomic<std::int64_t> applied{0};
    const std::uint64_t handledBefore = window.Window().FramesHandled();
    QObject::connect(controls.EditM0Speed, &QLineEdit::textChanged, controls.EditM0Speed, [&] {
        ++result.readoutUpdates;
        // Whole datagrams since the start, rounded down: 21,000 more frames handled give 3.
        applied = static_cast<std::int64_t>((window.Window().FramesHandled() - handledBefore) /
                                            kFramesPerDatagram);
    });

    LatenessProbe probe;
    probe.Start();
    torvane::bench::LoopbackSender::Plan plan;
    plan.port = window.ListenPort();
    plan.duration = kRunLimit;
    plan.maxDatagrams = static_cast<std::int64_t>(datagrams.size());
    // Hands out a view, not a copy, so the datagrams have to outlive the sender.
    plan.payload = [&](std::int64_t i) {
        return std::string_view(datagrams[static_cast<std::size_t>(i)]);
    };
    plan.consumed = &applied;
    // With 10 datagrams applied the sender may go as far as 26, then waits for the count to rise.
    plan.credit = kDatagramCredit;
    // Taken before the sender is constructed, because it starts sending without a further call.
    const auto start = Clock::now();
    torvane::bench::LoopbackSender sender(plan);
    // A lost datagram keeps the count below the plan, so this wait then runs to its limit and the
    // rate is worked out over that whole time.
    torvane::harness::WaitUntil([&] { return applied.load() == plan.maxDatagrams; }, kRunLimit);
    const auto end = Clock::now();
    probe.Stop();
    // Sent() has to be final before the loss is worked out: 400 sent and 398 applied make 2 lost.
    torvane::harness::WaitUntil([&] { return sender.Finished(); }, kRunLimit);

    result.lostDatagrams = sender.Sent() - applied.load();
    result.framesPerSecond =
        static_cast<double>(applied.load() * static_cast<std::int64_t>(kFramesPerDatagram)) /
        Seconds(end - start);
    result.readoutsRight = final.ShownBy(controls);
    result.maxLatenessMs = probe.MaxLatenessMs();
    result.recordedBytes = record.Finish(errors);
    errors += window.Errors().size();
    return result;
}

// A null window marks a Feed-only row, which ends after the ratio. A feedRate of 0 prints 0
// instead of dividing by it; 600,000 against 2,400,000 prints 0.250.
void PrintRow(const char* path, double rate, double feedRate, const WindowResult* window) {
    std::printf("%-34s %13.0f %9.3f", path, rate, feedRate > 0 ? rate / feedRate : 0.0);
    if (window)
        std::printf(" %9s %9.1f %9lld", window->readoutsRight ? "yes" : "NO", window->maxLatenessMs,
                    static_cast<long long>(window->readoutUpdates));
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    // Has to come before QApplication, which picks its platform plugin while it is constructed.
    torvane::harness::UseOffscreenUnlessChosen();
    QApplication application(argc, argv);

    // All input is built before any measurement, so making the frames costs none of the measured
    // time.
    const std::string serialStream = torvane::bench::FrameStream(0, kSerialFrames);
    std::vector<std::string> datagrams;
    // Numbering runs on across datagrams: the second starts at frame 7,000, so joined together
    // they form one stream numbered 0 to 2,799,999, as the check in FeedFramesPerSecond expects.
    for (std::int64_t d = 0; d < kDatagrams; ++d)
        datagrams.push_back(torvane::bench::FrameStream(
            static_cast<std::uint64_t>(d) * kFramesPerDatagram, kFramesPerDatagram));
    std::string udpStream;
    for (const std::string& datagram : datagrams)
        udpStream += datagram;
    const std::uint64_t udpFrames = kFramesPerDatagram * datagrams.size();

    std::printf(
        "Bulk frames: %llu frames through a pseudo-terminal in %zu-byte writes; %lld datagrams "
        "of %llu frames (%zu bytes)\n",
        static_cast<unsigned long long>(kSerialFrames), kSerialWriteBytes,
        static_cast<long long>(kDatagrams), static_cast<unsigned long long>(kFramesPerDatagram),
        datagrams.front().size());
    std::printf("%-34s %13s %9s %9s %9s %9s\n", "path", "frames/s", "vs Feed", "readouts",
                "late ms", "updates");
    const double feedSerial = FeedFramesPerSecond(serialStream, kSerialWriteBytes, kSerialFrames);
    const double feedSmall = FeedFramesPerSecond(serialStream, 4096, kSerialFrames);
    // The chunk is one datagram long, so each Feed call gets whole frames only.
    const double feedUdp = FeedFramesPerSecond(udpStream, datagrams.front().size(), udpFrames);
    std::size_t errors = 0;
    const WindowResult serial = MeasureSerial(serialStream, false, errors);
    const WindowResult serialRecording = MeasureSerial(serialStream, true, errors);
    const WindowResult udp = MeasureUdp(datagrams, false, errors);
    const WindowResult udpRecording = MeasureUdp(datagrams, true, errors);

    PrintRow("Feed alone, 64 KiB chunks", feedSerial, feedSerial, nullptr);
    PrintRow("Feed alone, 4 KiB chunks", feedSmall, feedSerial, nullptr);
    PrintRow("Feed alone, 63,000-byte chunks", feedUdp, feedUdp, nullptr);
    PrintRow("window, pseudo-terminal", serial.framesPerSecond, feedSerial, &serial);
    PrintRow("window, pseudo-terminal, recording", serialRecording.framesPerSecond, feedSerial,
             &serialRecording);
    PrintRow("window, 63,000-byte datagrams", udp.framesPerSecond, feedUdp, &udp);
    PrintRow("window, datagrams, recording", udpRecording.framesPerSecond, feedUdp, &udpRecording);
    std::printf("vs Feed: against Feed alone on the same bytes in the write or datagram size; "
                "updates: changes of the M0 readout (once for the chunks handled together)\n");
    std::printf(
        "datagrams lost: %lld, %lld recording (sent no more than %lld ahead of the window)\n",
        static_cast<long long>(udp.lostDatagrams),
        static_cast<long long>(udpRecording.lostDatagrams),
        static_cast<long long>(kDatagramCredit));
    std::printf(
        "recording against not, frames/s: pseudo-terminal %.2f, datagrams %.2f; recorded "
        "%llu and %llu bytes\n",
        serial.framesPerSecond > 0 ? serialRecording.framesPerSecond / serial.framesPerSecond : 0.0,
        udp.framesPerSecond > 0 ? udpRecording.framesPerSecond / udp.framesPerSecond : 0.0,
        static_cast<unsigned long long>(serialRecording.recordedBytes),
        static_cast<unsigned long long>(udpRecording.recordedBytes));
    // Relies on the M0 readout changing once per chunk: 6,750 updates for 27,000,000 bytes would
    // mean 4,000 bytes a chunk.
    const double serialBytes = static_cast<double>(serialStream.size());
    if (serial.readoutUpdates > 0)
        std::printf("pseudo-terminal: %.0f bytes per chunk on average\n",
                    serialBytes / static_cast<double>(serial.readoutUpdates));
    if (errors > 0)
        std::printf("the window raised %zu error(s)\n", errors);
    const bool readoutsRight = serial.readoutsRight && serialRecording.readoutsRight &&
                               udp.readoutsRight && udpRecording.readoutsRight;
    // Only window or recording errors and wrong final readouts fail the run; the rates, the
    // lateness and the loss count are just reported.
    return errors > 0 || !readoutsRight ? 1 : 0;
}
