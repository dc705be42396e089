// Replay at full speed: recordings of bulk frames ("M", "N", "V" in turn, each carrying its own
// number) replayed as fast as possible into the real window shown offscreen, as the bulk
// benchmark feeds it live; frames per second from the start of the replay (the file read as it
// plays, a slice at a time) to its end, final readouts checked. Beside it, in the same run, where
// the time goes: TChannels::Feed alone on the same bytes in the same chunk sizes (the reference),
// the file read alone a slice at a time with every record parsed, the recording reader alone on
// the text in memory, and the replay's own pipeline with nobody but a frame counter listening.
// Three recordings: 63,000-byte datagrams of 7,000 frames, 4,095-byte serial chunks (what a
// pseudo-terminal hands the console), and one-frame datagrams; an argument picks those whose
// name holds it, and --window-only leaves out everything but the window (for a profile of it).
#include "harness/event_wait.h"
#include "harness/offscreen.h"
#include "support/bench_window.h"
#include "support/final_readouts.h"
#include "support/frame_text.h"
#include "support/stats.h"

#include "app/replay_bar.h"
#include "channels/channels.h"
#include "channels/recording_format.h"
#include "channels/recording_stream.h"
#include "session/session_replay.h"
#include "ui_fmain.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::chrono_literals;
using torvane::bench::FinalReadouts;
using Clock = std::chrono::steady_clock;

constexpr auto kRunLimit = 120s;
constexpr int kPasses = 3;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A recording of `chunks` chunks of `framesPerChunk` frames each on one link, and its frames
// back to back.
struct BenchRecordingFile {
    const char* name;
    torvane::RecordLink link;
    std::uint64_t chunks;
    std::uint64_t framesPerChunk;
    std::string text;
    std::string stream;

    std::uint64_t Frames() const { return chunks * framesPerChunk; }

    void Build() {
        torvane::RecordingHeader header;
        torvane::AppendHeaderLine(text, header);
        for (std::uint64_t c = 0; c < chunks; ++c) {
            const std::string bytes =
                torvane::bench::FrameStream(c * framesPerChunk, framesPerChunk);
            stream += bytes;
            torvane::RecordView record;
            record.timeMicros = static_cast<std::int64_t>(c * 100);
            record.link = link;
            if (link == torvane::RecordLink::Udp) {
                record.senderAddress = "127.0.0.1";
                record.senderPort = 4210;
            }
            record.bytes = bytes;
            torvane::AppendRecordLine(text, record);
        }
    }
};

template <class Pass> double Median(Pass pass) {
    std::vector<double> rates;
    for (int i = 0; i < kPasses; ++i)
        rates.push_back(pass());
    return torvane::bench::Summarize(rates).median;
}

// TChannels::Feed alone on the same bytes in the chunks of the recording.
double FeedFramesPerSecond(const BenchRecordingFile& file) {
    return Median([&] {
        std::uint64_t frames = 0;
        torvane::TChannels decoder([&](char, std::int32_t, std::int32_t) { ++frames; }, 8);
        decoder.DropFrameUnderWay();
        const std::size_t chunk = file.framesPerChunk * torvane::bench::kFrameBytes;
        const std::string_view bytes = file.stream;
        const auto start = Clock::now();
        for (std::size_t at = 0; at < bytes.size(); at += chunk)
            decoder.Feed(bytes.substr(at, chunk));
        return static_cast<double>(frames) / Seconds(Clock::now() - start);
    });
}

// The recording reader alone, every record's bytes decoded; frames per second of the recording.
double ReaderFramesPerSecond(const BenchRecordingFile& file) {
    return Median([&] {
        torvane::RecordingReader reader(file.text);
        torvane::RecordView record;
        std::string bytes;
        std::uint64_t records = 0;
        const auto start = Clock::now();
        while (reader.Next(record, bytes) == torvane::ReadStep::Record)
            ++records;
        const double seconds = Seconds(Clock::now() - start);
        if (records != file.chunks)
            std::printf("reader: %llu records, %llu expected\n",
                        static_cast<unsigned long long>(records),
                        static_cast<unsigned long long>(file.chunks));
        return static_cast<double>(file.Frames()) / seconds;
    });
}

// The file read alone as the replay reads it, a slice at a time, every record parsed; frames per
// second of the recording.
double FileFramesPerSecond(const QString& path, const BenchRecordingFile& file,
                           std::size_t& errors) {
    return Median([&] {
        QFile in(path);
        const auto start = Clock::now();
        if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            ++errors;
            return 0.0;
        }
        torvane::RecordingStreamReader reader([&](char* data, std::size_t size) {
            return static_cast<std::ptrdiff_t>(in.read(data, static_cast<qint64>(size)));
        });
        torvane::RecordView record;
        std::string bytes;
        std::uint64_t records = 0;
        while (reader.Next(record, bytes) == torvane::ReadStep::Record)
            ++records;
        const double seconds = Seconds(Clock::now() - start);
        if (records != file.chunks)
            ++errors;
        return static_cast<double>(file.Frames()) / seconds;
    });
}

// The replay's pipeline with only a frame counter listening: the file read a slice at a time,
// Ingest and the decoder.
double SessionFramesPerSecond(const QString& path, const BenchRecordingFile& file,
                              std::size_t& errors) {
    return Median([&] {
        torvane::SessionReplay replay;
        std::uint64_t frames = 0;
        bool finished = false;
        QObject::connect(&replay.Traffic(), &torvane::TrafficPipeline::FrameDecoded, &replay,
                         [&](const torvane::DecodedFrame&) { ++frames; });
        QObject::connect(&replay, &torvane::SessionReplay::Finished, &replay,
                         [&](const std::optional<torvane::ReplayError>&) { finished = true; });
        const auto start = Clock::now();
        if (replay.Open(path))
            ++errors;
        replay.SetPace({1.0, true});
        replay.Start();
        while (!finished)
            replay.ProcessDue();
        const double seconds = Seconds(Clock::now() - start);
        if (frames != file.Frames()) {
            std::printf("session: %llu frames, %llu expected\n",
                        static_cast<unsigned long long>(frames),
                        static_cast<unsigned long long>(file.Frames()));
            ++errors;
        }
        return static_cast<double>(frames) / seconds;
    });
}

struct WindowResult {
    double framesPerSecond = 0;
    bool readoutsRight = false;
    std::int64_t readoutUpdates = 0;
};

// The window replaying the file at full speed through its event loop, as "Replay..." does.
WindowResult MeasureWindow(const QString& path, const BenchRecordingFile& file,
                           std::size_t& errors) {
    torvane::bench::BenchWindow window;
    auto& controls = window.Controls();
    WindowResult result;
    QObject::connect(controls.EditM0Speed, &QLineEdit::textChanged, controls.EditM0Speed,
                     [&] { ++result.readoutUpdates; });
    const std::uint64_t handledBefore = window.Window().FramesHandled();
    const auto start = Clock::now();
    if (!window.Window().StartReplay(path, {1.0, true})) {
        ++errors;
        return result;
    }
    // The end is taken when the replay says so, not when a check of the wait sees it.
    Clock::time_point end{};
    QObject::connect(window.Window().Replay(), &torvane::SessionReplay::Finished,
                     window.Window().Replay(),
                     [&](const std::optional<torvane::ReplayError>&) { end = Clock::now(); });
    torvane::harness::WaitUntil([&] { return window.Window().Replay() == nullptr; }, kRunLimit);
    const std::uint64_t handled = window.Window().FramesHandled() - handledBefore;
    if (handled != file.Frames()) {
        std::printf("window: %llu frames handled, %llu expected\n",
                    static_cast<unsigned long long>(handled),
                    static_cast<unsigned long long>(file.Frames()));
        ++errors;
    }
    result.framesPerSecond = static_cast<double>(handled) / Seconds(end - start);
    result.readoutsRight = FinalReadouts(file.Frames()).ShownBy(controls);
    errors += window.Errors().size();
    return result;
}

void PrintRow(const char* path, double rate, double feedRate, double fileRate) {
    std::printf("  %-46s %13.0f %9.3f %9.3f\n", path, rate, feedRate > 0 ? rate / feedRate : 0.0,
                fileRate > 0 ? rate / fileRate : 0.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    torvane::harness::UseOffscreenUnlessChosen();
    QApplication application(argc, argv);
    QTemporaryDir dir;

    std::vector<BenchRecordingFile> files{
        {"63,000-byte datagrams", torvane::RecordLink::Udp, 400, 7'000, {}, {}},
        {"4,095-byte serial chunks", torvane::RecordLink::Serial, 6'600, 455, {}, {}},
        {"one-frame datagrams", torvane::RecordLink::Udp, 600'000, 1, {}, {}},
    };
    std::printf("Replay at full speed into the window; frames/s, vs Feed: against Feed alone on "
                "the same bytes in the same chunks; vs file: against reading the file alone\n");
    std::size_t errors = 0;
    bool readoutsRight = true;
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool windowOnly = arguments.removeAll(QStringLiteral("--window-only")) > 0;
    const QString only = arguments.value(0);
    for (BenchRecordingFile& file : files) {
        if (!QString::fromLatin1(file.name).contains(only))
            continue;
        file.Build();
        const QString path = dir.filePath(QString::fromLatin1(file.name) + ".trec");
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(file.text.data(), static_cast<qint64>(file.text.size())) !=
                static_cast<qint64>(file.text.size())) {
            std::printf("cannot write %s\n", qPrintable(path));
            return 1;
        }
        out.close();
        const double feed = windowOnly ? 0 : FeedFramesPerSecond(file);
        const double fileAlone = windowOnly ? 0 : FileFramesPerSecond(path, file, errors);
        const double reader = windowOnly ? 0 : ReaderFramesPerSecond(file);
        const double session = windowOnly ? 0 : SessionFramesPerSecond(path, file, errors);
        const WindowResult window = MeasureWindow(path, file, errors);
        readoutsRight = readoutsRight && window.readoutsRight;
        std::printf("%s: %llu records, %llu frames, %.1f MB\n", file.name,
                    static_cast<unsigned long long>(file.chunks),
                    static_cast<unsigned long long>(file.Frames()),
                    static_cast<double>(file.text.size()) / 1e6);
        std::printf("  %-46s %13s %9s %9s\n", "", "frames/s", "vs Feed", "vs file");
        PrintRow("Feed alone", feed, feed, fileAlone);
        PrintRow("file read alone, a slice at a time", fileAlone, feed, fileAlone);
        PrintRow("recording reader alone, text in memory", reader, feed, fileAlone);
        PrintRow("replay's pipeline alone (file, Ingest, Feed)", session, feed, fileAlone);
        PrintRow("window, replay at max", window.framesPerSecond, feed, fileAlone);
        std::printf("  readouts right: %s; M0 readout changes: %lld\n",
                    window.readoutsRight ? "yes" : "NO",
                    static_cast<long long>(window.readoutUpdates));
    }
    if (errors > 0)
        std::printf("%zu error(s)\n", errors);
    return errors > 0 || !readoutsRight ? 1 : 0;
}
