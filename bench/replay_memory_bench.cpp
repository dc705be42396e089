// Memory held while a large recording is replayed at full speed and exported, against the
// recording's size: a replay and the exports read the file a slice at a time, so what they hold
// must not grow with it. A recording of bulk frames ("M", "N", "V", each carrying its own number)
// in 4,095-byte serial chunks is written to a scratch folder, of each size given in MiB (256 and
// 1024 unless given). A thread samples the heap in use (mallinfo2) and the resident set
// (/proc/self/statm) every millisecond; "held" is the peak over the run less the level before
// it. Beside them, in the same run: reading the file alone with RecordingStreamReader.
// The replay goes through SessionReplay's own pipeline with a frame counter listening (the
// window's plot keeps a history of its own, which the plot benchmark measures).
#include "support/frame_text.h"

#include "app/recording_exports.h"
#include "channels/recording_format.h"
#include "channels/recording_stream.h"
#include "session/session_replay.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kFramesPerChunk = 455; // 4,095 bytes: what a pseudo-terminal hands over
constexpr double kMiB = 1024.0 * 1024.0;

std::int64_t HeapInUse() {
    return static_cast<std::int64_t>(mallinfo2().uordblks);
}

std::int64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The peak heap and resident set while `work` runs, less their levels before it.
struct Held {
    double heapMiB = 0;
    double residentMiB = 0;
    double seconds = 0;
};

Held Measure(const std::function<void()>& work) {
    malloc_trim(0);
    const std::int64_t heapBefore = HeapInUse();
    const std::int64_t residentBefore = ResidentBytes();
    std::atomic<std::int64_t> heapPeak{heapBefore};
    std::atomic<std::int64_t> residentPeak{residentBefore};
    std::atomic<bool> done{false};
    std::thread sampler([&] {
        while (!done.load()) {
            heapPeak = std::max(heapPeak.load(), HeapInUse());
            residentPeak = std::max(residentPeak.load(), ResidentBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto start = Clock::now();
    work();
    Held held;
    held.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    heapPeak = std::max(heapPeak.load(), HeapInUse());
    residentPeak = std::max(residentPeak.load(), ResidentBytes());
    done = true;
    sampler.join();
    held.heapMiB = static_cast<double>(heapPeak - heapBefore) / kMiB;
    held.residentMiB = static_cast<double>(residentPeak - residentBefore) / kMiB;
    return held;
}

// Writes a recording of about `bytes` bytes a chunk at a time; its frame count.
std::uint64_t WriteRecording(const QString& path, std::uint64_t bytes) {
    std::ofstream out(path.toStdString(), std::ios::binary);
    std::string text;
    torvane::AppendHeaderLine(text, torvane::RecordingHeader{});
    std::uint64_t written = 0;
    std::uint64_t frames = 0;
    for (std::uint64_t chunk = 0; written < bytes; ++chunk) {
        const std::string stream = torvane::bench::FrameStream(frames, kFramesPerChunk);
        frames += kFramesPerChunk;
        torvane::RecordView record;
        record.timeMicros = static_cast<std::int64_t>(chunk * 100);
        record.link = torvane::RecordLink::Serial;
        record.bytes = stream;
        torvane::AppendRecordLine(text, record);
        if (text.size() >= (1u << 20)) {
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            written += text.size();
            text.clear();
        }
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return out ? frames : 0;
}

void PrintRow(const char* what, const Held& held, double fileMiB, double frames) {
    std::printf("  %-34s %10.1f %10.1f %12.4f %12.0f\n", what, held.heapMiB, held.residentMiB,
                std::max(held.heapMiB, held.residentMiB) / fileMiB, frames / held.seconds);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QStringList sizes = QCoreApplication::arguments().mid(1);
    if (sizes.isEmpty())
        sizes = {QStringLiteral("256"), QStringLiteral("1024")};
    QTemporaryDir dir;
    int errors = 0;
    std::printf(
        "Memory held replaying and exporting a recording of 4,095-byte serial chunks; held: "
        "peak less the level before, MiB; vs file: the larger of the two over the file's "
        "size\n");
    for (const QString& size : sizes) {
        const QString path = dir.filePath(QStringLiteral("large.trec"));
        const std::uint64_t frames =
            WriteRecording(path, static_cast<std::uint64_t>(size.toDouble() * kMiB));
        const double fileMiB = static_cast<double>(QFile(path).size()) / kMiB;
        if (frames == 0) {
            std::printf("cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("\nrecording: %.0f MiB, %llu frames\n", fileMiB,
                    static_cast<unsigned long long>(frames));
        std::printf("  %-34s %10s %10s %12s %12s\n", "", "heap MiB", "RSS MiB", "vs file",
                    "frames/s");

        const Held reading = Measure([&] {
            QFile in(path);
            if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
                ++errors;
                return;
            }
            torvane::RecordingStreamReader reader([&](char* data, std::size_t count) {
                return static_cast<std::ptrdiff_t>(in.read(data, static_cast<qint64>(count)));
            });
            torvane::RecordView record;
            std::string bytes;
            while (reader.Next(record, bytes) == torvane::ReadStep::Record) {
            }
        });
        PrintRow("file read alone (stream reader)", reading, fileMiB, static_cast<double>(frames));

        std::uint64_t replayed = 0;
        const Held replay = Measure([&] {
            torvane::SessionReplay session;
            bool finished = false;
            QObject::connect(&session.Traffic(), &torvane::TrafficPipeline::FrameDecoded, &session,
                             [&](const torvane::DecodedFrame&) { ++replayed; });
            QObject::connect(&session, &torvane::SessionReplay::Finished, &session,
                             [&](const std::optional<torvane::ReplayError>& error) {
                                 finished = true;
                                 errors += error ? 1 : 0;
                             });
            if (session.Open(path)) {
                ++errors;
                return;
            }
            session.SetPace({1.0, true});
            session.Start();
            while (!finished)
                session.ProcessDue();
        });
        if (replayed != frames) {
            std::printf("replay: %llu frames, %llu expected\n",
                        static_cast<unsigned long long>(replayed),
                        static_cast<unsigned long long>(frames));
            ++errors;
        }
        PrintRow("replay at max (pipeline)", replay, fileMiB, static_cast<double>(frames));

        struct Export {
            const char* name;
            const char* file;
            std::function<QString(const QString&, const QString&)> run;
        };
        const std::vector<Export> exports{
            {"--export-csv", "frames.csv",
             [](const QString& in, const QString& out) {
                 return torvane::ExportFramesCsv(in, out);
             }},
            {"--export-csv --wide", "wide.csv",
             [](const QString& in, const QString& out) { return torvane::ExportWideCsv(in, out); }},
            {"--export-mcap (zstd)", "frames.mcap",
             [](const QString& in, const QString& out) {
                 return torvane::ExportMcap(in, out, true);
             }},
        };
        for (const Export& exported : exports) {
            const QString out = dir.filePath(QString::fromLatin1(exported.file));
            QString error;
            const Held held = Measure([&] { error = exported.run(path, out); });
            if (!error.isEmpty()) {
                std::printf("%s: %s\n", exported.name, qPrintable(error));
                ++errors;
            }
            PrintRow(exported.name, held, fileMiB, static_cast<double>(frames));
            QFile::remove(out);
        }
        QFile::remove(path);
    }
    if (errors > 0)
        std::printf("%d error(s)\n", errors);
    return errors > 0 ? 1 : 0;
}
