// UDP ingest: datagrams of one frame each ("M" and "V" frames with changing values) from a
// sender thread on loopback into the real window, shown offscreen, with "Raw Debug" off and on,
// beside a bare QUdpSocket that only reads them. Every receiver gets the same offered load in
// the same run; the bare socket's rate is the machine's limit for this path. "Raw Debug" on runs
// twice: with bare frames, which the log shows as one ever-growing wrapped line, and with each
// frame ending in CR LF, one log line per datagram. "Raw Debug" off runs twice as well: as it
// is, and recording the session into a file, to tell what recording costs.
//
// "Live stream on" runs the window with the live stream on, as "Stream telemetry" turns it on,
// sending to a loopback listener read by a thread of its own (PlotJuggler's place); its ratio to
// "Raw Debug off" is what streaming costs the ingest.
//
// "Plot showing" runs the window as it is, the Data page's plot visible and drawn as frames
// come; every other window variant hides the plot, so it is the reference for what drawing
// costs. Two more runs show the plot with more channels: "3 channels" sends M, N and V in turn
// (the console's usual telemetry, V, M and N plotted), "40 channels" every channel letter in
// turn with all 40 plotted (at 10,000 datagrams/s, 250 frames/s a channel); "40 vs 3" compares
// the two.
//
// Applied frames are the window's count of frames handled, taken whenever a readout changes (the
// window sets its readouts once for the datagrams handled together). Lost = sent - applied, where
// a datagram not applied by the end of the trial counts as lost. A 10 ms timer in
// the receiving thread measures how long the event loop was held.
#include "harness/event_wait.h"
#include "harness/offscreen.h"
#include "support/bench_recording.h"
#include "support/bench_window.h"
#include "support/frame_text.h"
#include "support/lateness_probe.h"
#include "support/loopback_receiver.h"
#include "support/loopback_sender.h"

#include "app/telemetry_plot.h"
#include "channels/channel_map.h"
#include "session/telemetry_streamer.h"
#include "ui_fmain.h"

#include <QApplication>
#include <QUdpSocket>
#include <QVariant>

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::chrono_literals;
using torvane::bench::BenchWindow;
using torvane::bench::LatenessProbe;
using torvane::bench::LoopbackSender;
using Clock = std::chrono::steady_clock;

constexpr std::array kOfferedRatesPerSecond = {1'000.0, 10'000.0, 50'000.0, 0.0}; // 0: max
constexpr auto kTrialDuration = 2s;
constexpr std::int64_t kMaxDatagramsPerTrial = 1'000'000;
// The receiver is done once nothing has arrived for this long after the sender stopped.
constexpr auto kQuietPeriod = 300ms;
// A trial ends this long after it began at the latest, however many datagrams still wait.
constexpr auto kTrialLimit = 10s;
// What the console's UDP link asks the kernel for; the bare socket gets the same.
constexpr int kReceiveBufferRequestBytes = 4 * 1024 * 1024;

// Counts what a receiver took in, and when it last did.
struct Intake {
    void Note() {
        ++count;
        last = Clock::now();
    }
    std::int64_t count = 0;
    Clock::time_point last{};
};

// The machine's limit: a QUdpSocket in this thread that reads every datagram and nothing more.
class BareReceiver {
public:
    BareReceiver() {
        socket_.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress);
        const int request = kReceiveBufferRequestBytes;
        if (::setsockopt(static_cast<int>(socket_.socketDescriptor()), SOL_SOCKET, SO_RCVBUFFORCE,
                         &request, sizeof request) != 0)
            socket_.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, request);
        QObject::connect(&socket_, &QUdpSocket::readyRead, &socket_, [this] { ReadAll(); });
    }
    quint16 Port() const { return socket_.localPort(); }
    int BufferBytes() {
        return socket_.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
    }
    const Intake& Taken() const { return intake_; }

private:
    void ReadAll() {
        while (socket_.hasPendingDatagrams()) {
            buffer_.resize(
                static_cast<std::size_t>(std::max<qint64>(socket_.pendingDatagramSize(), 0)));
            QHostAddress sender;
            quint16 senderPort = 0;
            if (socket_.readDatagram(buffer_.data(), static_cast<qint64>(buffer_.size()), &sender,
                                     &senderPort) > 0)
                intake_.Note();
        }
    }

    QUdpSocket socket_;
    std::string buffer_;
    Intake intake_;
};

// The console window; when a readout changes, the frames handled so far have been applied.
class WindowReceiver {
public:
    WindowReceiver(bool rawDebug, bool recording, bool plot, std::string_view plotted,
                   bool stream = false) {
        window_.Controls().CBRawDebug->setChecked(rawDebug);
        window_.Controls().PageControl->setCurrentWidget(window_.Controls().TabData);
        window_.Controls().PlotTelemetry->setVisible(plot);
        torvane::ChannelMap map = window_.Controls().PlotTelemetry->Map();
        for (const char letter : plotted)
            map.Find(letter)->plotted = true;
        window_.Controls().PlotTelemetry->SetChannelMap(map);
        if (recording)
            recording_ =
                std::make_unique<torvane::bench::BenchRecording>(window_.Window().Session());
        if (stream) {
            listener_ = std::make_unique<torvane::bench::LoopbackReceiver>();
            streamer_ = std::make_unique<torvane::TelemetryStreamer>(window_.Window().Session());
            streamer_->SetTarget(QStringLiteral("127.0.0.1"), listener_->Port());
            streamer_->Start();
        }
        // The window counts the frames of its readouts (V, M, N); with channels plotted, the
        // plot's history counts every frame it took.
        const bool countKept = !plotted.empty();
        const std::uint64_t before = countKept ? KeptSamples() : window_.Window().FramesHandled();
        for (QLineEdit* readout :
             {window_.Controls().EditM0Speed, window_.Controls().EditBatVoltageRaw})
            QObject::connect(readout, &QLineEdit::textChanged, readout, [this, before, countKept] {
                const std::uint64_t now =
                    countKept ? KeptSamples() : window_.Window().FramesHandled();
                intake_.count = static_cast<std::int64_t>(now - before);
                intake_.last = Clock::now();
            });
    }
    quint16 Port() const { return window_.ListenPort(); }
    int BufferBytes() { return window_.Window().Session().UdpReceiveBufferSize(); }
    const Intake& Taken() const { return intake_; }
    std::size_t Errors() const { return window_.Errors().size(); }
    // Stops the recording, if there is one; the recording file's size.
    std::uint64_t FinishRecording() { return recording_ ? recording_->Finish() : 0; }
    QString RecordingError() const { return recording_ ? recording_->Error() : QString(); }
    // The stream's datagrams the listener received.
    std::int64_t Streamed() const { return listener_ ? listener_->Count() : 0; }

private:
    std::uint64_t KeptSamples() {
        const torvane::TelemetryHistory& history = window_.Controls().PlotTelemetry->History();
        std::uint64_t kept = 0;
        for (const char channel : history.Channels())
            kept += history.Series(channel)->Size() + history.Series(channel)->Dropped();
        return kept;
    }

    BenchWindow window_;
    Intake intake_;
    std::unique_ptr<torvane::bench::BenchRecording> recording_; // before the window goes
    std::unique_ptr<torvane::bench::LoopbackReceiver> listener_;
    std::unique_ptr<torvane::TelemetryStreamer> streamer_; // before the window goes
};

struct TrialResult {
    std::int64_t sent = 0;
    std::int64_t applied = 0;
    double sentPerSecond = 0;
    double appliedPerSecond = 0;
    double maxLatenessMs = 0;
    int bufferBytes = 0;
};

enum class LineEnd { None, CrLf };

// Motor 0 and battery in turn.
constexpr std::string_view kMotorAndBattery = "MV";

// One datagram, one frame: the channels of `letters` in turn, each carrying the datagram's number.
std::string_view OneFrame(std::string& buffer, std::int64_t i, LineEnd lineEnd,
                          std::string_view letters) {
    buffer.clear();
    const auto letter = letters[static_cast<std::size_t>(i) % letters.size()];
    torvane::bench::AppendFrame(buffer, letter, static_cast<std::uint32_t>(i));
    if (lineEnd == LineEnd::CrLf)
        buffer += "\r\n";
    return buffer;
}

template <class Receiver>
TrialResult RunTrial(Receiver& receiver, double ratePerSecond, LineEnd lineEnd = LineEnd::None,
                     std::string_view letters = kMotorAndBattery) {
    LatenessProbe probe;
    probe.Start();
    std::string buffer;
    LoopbackSender::Plan plan;
    plan.port = receiver.Port();
    plan.ratePerSecond = ratePerSecond;
    plan.duration = kTrialDuration;
    plan.maxDatagrams = kMaxDatagramsPerTrial;
    plan.payload = [&buffer, lineEnd, letters](std::int64_t i) {
        return OneFrame(buffer, i, lineEnd, letters);
    };
    const auto start = Clock::now();
    LoopbackSender sender(plan);

    std::optional<Clock::time_point> senderDone;
    torvane::harness::WaitUntil(
        [&] {
            if (!sender.Finished())
                return false;
            if (!senderDone)
                senderDone = Clock::now();
            const auto quietSince = std::max(*senderDone, receiver.Taken().last);
            return Clock::now() - quietSince > kQuietPeriod;
        },
        kTrialLimit);
    probe.Stop();

    TrialResult result;
    result.sent = sender.Sent();
    result.applied = receiver.Taken().count;
    result.sentPerSecond = static_cast<double>(result.sent) / sender.SendSeconds();
    const double receiveSeconds =
        std::chrono::duration<double>(receiver.Taken().last - start).count();
    result.appliedPerSecond =
        result.applied > 0 ? static_cast<double>(result.applied) / receiveSeconds : 0;
    result.maxLatenessMs = probe.MaxLatenessMs();
    result.bufferBytes = receiver.BufferBytes();
    return result;
}

enum class PlotLoad { None, Three, Forty };

struct WindowVariant {
    const char* name;
    bool rawDebug;
    LineEnd lineEnd;
    bool recording;
    bool plot;
    std::string_view letters; // sent in turn
    PlotLoad load;            // which of the channel runs this is: these count what the plot kept
    bool stream = false;      // the live stream on
};
constexpr std::string_view kThreeChannels = "MNV";
constexpr std::array<WindowVariant, 8> kWindowVariants = {{
    {"window, Raw Debug off", false, LineEnd::None, false, false, kMotorAndBattery, PlotLoad::None},
    {"window, live stream on", false, LineEnd::None, false, false, kMotorAndBattery, PlotLoad::None,
     true},
    {"window, plot showing", false, LineEnd::None, false, true, kMotorAndBattery, PlotLoad::None},
    {"window, recording", false, LineEnd::None, true, false, kMotorAndBattery, PlotLoad::None},
    {"window, Raw Debug on", true, LineEnd::None, false, false, kMotorAndBattery, PlotLoad::None},
    {"window, Raw Debug on, CRLF", true, LineEnd::CrLf, false, false, kMotorAndBattery,
     PlotLoad::None},
    {"window, plot, 3 channels", false, LineEnd::None, false, true, kThreeChannels,
     PlotLoad::Three},
    {"window, plot, 40 channels", false, LineEnd::None, false, true, torvane::kChannelLetters,
     PlotLoad::Forty},
}};

void PrintRow(const char* receiver, double offered, const TrialResult& r, double bareRate) {
    char offeredText[32];
    if (offered > 0)
        std::snprintf(offeredText, sizeof offeredText, "%.0f", offered);
    else
        std::snprintf(offeredText, sizeof offeredText, "max");
    std::printf("%-26s %9s %10lld %10lld %10lld %11.0f %11.0f %9.1f %8.2f\n", receiver, offeredText,
                static_cast<long long>(r.sent), static_cast<long long>(r.applied),
                static_cast<long long>(r.sent - r.applied), r.sentPerSecond, r.appliedPerSecond,
                r.maxLatenessMs, bareRate > 0 ? r.appliedPerSecond / bareRate : 0.0);
    std::fflush(stdout);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// "--stream-pairs N": only the live stream, off and on in turn N times at 10,000 and 50,000
// datagrams/s, each pair's ratio and their median. Pairs taken close together in time see
// much the same load from the rest of the machine, which a single trial of each does not.
int RunStreamPairs(int pairs) {
    std::printf("live stream on against off, %d pairs of trials per rate, %lld ms each\n", pairs,
                static_cast<long long>(std::chrono::milliseconds(kTrialDuration).count()));
    std::printf("%9s %6s %12s %12s %10s %10s %12s %12s\n", "offered/s", "pair", "off applied/s",
                "on applied/s", "off lost", "on lost", "ratio rate", "ratio share");
    std::size_t errors = 0;
    for (const double rate : {10'000.0, 50'000.0}) {
        std::vector<double> rateRatios;
        std::vector<double> shareRatios;
        for (int pair = 0; pair < pairs; ++pair) {
            std::array<TrialResult, 2> results;
            for (const bool stream : {false, true}) {
                WindowReceiver receiver(false, false, false, {}, stream);
                results[stream ? 1 : 0] = RunTrial(receiver, rate);
                errors += receiver.Errors();
            }
            const auto share = [](const TrialResult& r) {
                return r.sent > 0 ? static_cast<double>(r.applied) / static_cast<double>(r.sent)
                                  : 0;
            };
            const TrialResult& off = results[0];
            const TrialResult& on = results[1];
            const double rateRatio =
                off.appliedPerSecond > 0 ? on.appliedPerSecond / off.appliedPerSecond : 0;
            const double shareRatio = share(off) > 0 ? share(on) / share(off) : 0;
            rateRatios.push_back(rateRatio);
            shareRatios.push_back(shareRatio);
            std::printf("%9.0f %6d %12.0f %12.0f %10lld %10lld %12.2f %12.2f\n", rate, pair + 1,
                        off.appliedPerSecond, on.appliedPerSecond,
                        static_cast<long long>(off.sent - off.applied),
                        static_cast<long long>(on.sent - on.applied), rateRatio, shareRatio);
            std::fflush(stdout);
        }
        std::printf("%9.0f median: applied/s ratio %.2f, share ratio %.2f\n", rate,
                    Median(rateRatios), Median(shareRatios));
    }
    if (errors > 0)
        std::printf("the window raised %zu error dialog(s)\n", errors);
    return errors > 0 ? 1 : 0;
}

// "--raw-debug-max N": only "Raw Debug" off and on (bare frames) at the sender's full rate, in
// turn N times: the worst lateness of each trial.
int RunRawDebugAtMax(int rounds) {
    std::printf("Raw Debug at the sender's full rate, %d rounds, %lld ms each\n", rounds,
                static_cast<long long>(std::chrono::milliseconds(kTrialDuration).count()));
    std::size_t errors = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const bool rawDebug : {false, true}) {
            WindowReceiver receiver(rawDebug, false, false, {});
            const TrialResult result = RunTrial(receiver, 0.0);
            errors += receiver.Errors();
            PrintRow(rawDebug ? "window, Raw Debug on" : "window, Raw Debug off", 0.0, result, 0.0);
        }
    }
    if (errors > 0)
        std::printf("the window raised %zu error dialog(s)\n", errors);
    return errors > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char* argv[]) {
    torvane::harness::UseOffscreenUnlessChosen();
    QApplication application(argc, argv);
    if (argc == 3 && std::string_view(argv[1]) == "--stream-pairs")
        return RunStreamPairs(std::max(1, std::atoi(argv[2])));
    if (argc == 3 && std::string_view(argv[1]) == "--raw-debug-max")
        return RunRawDebugAtMax(std::max(1, std::atoi(argv[2])));

    std::printf("UDP ingest, one frame per datagram, %lld ms per trial (at most %lld datagrams)\n",
                static_cast<long long>(std::chrono::milliseconds(kTrialDuration).count()),
                static_cast<long long>(kMaxDatagramsPerTrial));
    std::printf("%-26s %9s %10s %10s %10s %11s %11s %9s %8s\n", "receiver", "offered/s", "sent",
                "applied", "lost", "sent/s", "applied/s", "late ms", "vs bare");
    std::size_t errors = 0;
    int windowBuffer = 0, bareBuffer = 0;
    // Recording against "Raw Debug" off, per offered rate.
    std::array<double, kOfferedRatesPerSecond.size()> recordingRatio{};
    double recordingLatenessMs = 0;
    std::uint64_t recordedBytes = 0;
    // The plot showing against hidden, per offered rate.
    std::array<double, kOfferedRatesPerSecond.size()> plotRatio{};
    double plotLatenessMs = 0;
    // The live stream on against off, per offered rate.
    std::array<double, kOfferedRatesPerSecond.size()> streamRatio{};
    // The same by the share of the datagrams sent that were applied: on a loaded machine the
    // sender's rate differs between trials, and this share does not follow it.
    std::array<double, kOfferedRatesPerSecond.size()> streamShareRatio{};
    double streamLatenessMs = 0;
    std::int64_t streamed = 0;
    // 40 channels plotted against 3, per offered rate.
    std::array<double, kOfferedRatesPerSecond.size()> fortyRatio{};
    double fortyLatenessMs = 0;
    for (std::size_t r = 0; r < kOfferedRatesPerSecond.size(); ++r) {
        const double rate = kOfferedRatesPerSecond[r];
        TrialResult bare;
        {
            BareReceiver receiver;
            bare = RunTrial(receiver, rate);
            bareBuffer = bare.bufferBytes;
        }
        PrintRow("bare QUdpSocket", rate, bare, bare.appliedPerSecond);
        double offRate = 0;
        double threeRate = 0;
        double offShare = 0;
        for (const auto& [name, rawDebug, lineEnd, recording, plot, letters, load, stream] :
             kWindowVariants) {
            WindowReceiver receiver(rawDebug, recording, plot,
                                    load == PlotLoad::None ? std::string_view() : letters, stream);
            const TrialResult result = RunTrial(receiver, rate, lineEnd, letters);
            windowBuffer = result.bufferBytes;
            errors += receiver.Errors();
            PrintRow(name, rate, result, bare.appliedPerSecond);
            const double share = result.sent > 0 ? static_cast<double>(result.applied) /
                                                       static_cast<double>(result.sent)
                                                 : 0;
            if (!rawDebug && !recording && !plot && !stream) {
                offRate = result.appliedPerSecond;
                offShare = share;
            }
            if (stream) {
                streamRatio[r] = offRate > 0 ? result.appliedPerSecond / offRate : 0;
                streamShareRatio[r] = offShare > 0 ? share / offShare : 0;
                streamLatenessMs = std::max(streamLatenessMs, result.maxLatenessMs);
                streamed += receiver.Streamed();
            }
            if (load == PlotLoad::Three)
                threeRate = result.appliedPerSecond;
            if (load == PlotLoad::Forty) {
                fortyRatio[r] = threeRate > 0 ? result.appliedPerSecond / threeRate : 0;
                if (rate > 0)
                    fortyLatenessMs = std::max(fortyLatenessMs, result.maxLatenessMs);
            }
            if (plot && load == PlotLoad::None) {
                plotRatio[r] = offRate > 0 ? result.appliedPerSecond / offRate : 0;
                plotLatenessMs = std::max(plotLatenessMs, result.maxLatenessMs);
            }
            if (recording) {
                recordingRatio[r] = offRate > 0 ? result.appliedPerSecond / offRate : 0;
                recordingLatenessMs = std::max(recordingLatenessMs, result.maxLatenessMs);
                recordedBytes += receiver.FinishRecording();
                if (!receiver.RecordingError().isEmpty()) {
                    std::printf("recording: %s\n", qPrintable(receiver.RecordingError()));
                    ++errors;
                }
            }
        }
    }
    std::printf("receive buffer (kernel's figure): window %d bytes, bare socket %d bytes\n",
                windowBuffer, bareBuffer);
    std::printf("recording against Raw Debug off, applied/s:");
    for (std::size_t r = 0; r < kOfferedRatesPerSecond.size(); ++r) {
        if (kOfferedRatesPerSecond[r] > 0)
            std::printf(" %.0f/s %.2f;", kOfferedRatesPerSecond[r], recordingRatio[r]);
        else
            std::printf(" max %.2f", recordingRatio[r]);
    }
    std::printf("\nlive stream on against off, applied/s:");
    for (std::size_t r = 0; r < kOfferedRatesPerSecond.size(); ++r) {
        if (kOfferedRatesPerSecond[r] > 0)
            std::printf(" %.0f/s %.2f;", kOfferedRatesPerSecond[r], streamRatio[r]);
        else
            std::printf(" max %.2f", streamRatio[r]);
    }
    std::printf("\nlive stream on against off, share of sent datagrams applied:");
    for (std::size_t r = 0; r < kOfferedRatesPerSecond.size(); ++r) {
        if (kOfferedRatesPerSecond[r] > 0)
            std::printf(" %.0f/s %.2f;", kOfferedRatesPerSecond[r], streamShareRatio[r]);
        else
            std::printf(" max %.2f", streamShareRatio[r]);
    }
    std::printf("\nlive stream: worst timer lateness %.1f ms; %lld datagrams reached the listener",
                streamLatenessMs, static_cast<long long>(streamed));
    std::printf("\nplot showing against plot hidden, applied/s:");
    for (std::size_t r = 0; r < kOfferedRatesPerSecond.size(); ++r) {
        if (kOfferedRatesPerSecond[r] > 0)
            std::printf(" %.0f/s %.2f;", kOfferedRatesPerSecond[r], plotRatio[r]);
        else
            std::printf(" max %.2f", plotRatio[r]);
    }
    std::printf("\nplot, 40 channels against 3 channels, applied/s:");
    for (std::size_t r = 0; r < kOfferedRatesPerSecond.size(); ++r) {
        if (kOfferedRatesPerSecond[r] > 0)
            std::printf(" %.0f/s %.2f;", kOfferedRatesPerSecond[r], fortyRatio[r]);
        else
            std::printf(" max %.2f", fortyRatio[r]);
    }
    std::printf("\nplot, 40 channels: worst timer lateness at the fixed rates %.1f ms",
                fortyLatenessMs);
    std::printf("\nplot showing: worst timer lateness %.1f ms", plotLatenessMs);
    std::printf("\nrecording: worst timer lateness %.1f ms; %llu bytes recorded in all\n",
                recordingLatenessMs, static_cast<unsigned long long>(recordedBytes));
    std::printf(
        "late ms: worst lateness of a 10 ms timer in the receiving thread; CRLF: each frame "
        "ends in CR LF\n");
    if (errors > 0)
        std::printf("the window raised %zu error dialog(s)\n", errors);
    return errors > 0 ? 1 : 0;
}
