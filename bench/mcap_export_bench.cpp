// The MCAP export of a recording on disk (read, decode, write zstd chunks to a file) beside
// reading the same recording alone, in frames per second; and the export's peak memory for a
// recording and for one four times as long, which should be the same; and the export with a
// channel map that watches limits on every channel in the recording, which writes /alarms. The
// recording: serial chunks of 4 KiB of back-to-back frames with line ends, as a fast robot
// sends them.
#include "channels/mcap_writer.h"
#include "channels/recording_mcap.h"
#include "channels/recording_stream.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

using namespace torvane;

constexpr std::size_t kChunkBytes = 4096;
constexpr std::int64_t kFrames = 1'000'000;

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / "torvane-mcap-bench";
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// A recording of `frames` frames on disk, made once.
std::filesystem::path Recording(std::int64_t frames) {
    const auto path = Folder() / ("run-" + std::to_string(frames) + ".trec");
    if (std::filesystem::exists(path))
        return path;
    std::ofstream out(path, std::ios::binary);
    std::string text;
    AppendHeaderLine(text,
                     {kRecordingVersion, RecordingWallTime{std::chrono::seconds{1'800'000'000}}});
    std::string chunk;
    std::int64_t time = 0;
    for (std::int64_t i = 0; i < frames; ++i) {
        char frame[16];
        std::snprintf(frame, sizeof frame, "%c%08X\r\n", "MNV"[i % 3], static_cast<unsigned>(i));
        chunk += frame;
        if (chunk.size() + 11 > kChunkBytes || i + 1 == frames) {
            RecordView record;
            record.timeMicros = time += 4000;
            record.bytes = chunk;
            AppendRecordLine(text, record);
            chunk.clear();
        }
        if (text.size() > (1 << 20)) {
            out << text;
            text.clear();
        }
    }
    out << text;
    return path;
}

RecordingSource FileSource(std::FILE* file) {
    return [file](char* data, std::size_t size) {
        const std::size_t read = std::fread(data, 1, size, file);
        return std::ferror(file) ? std::ptrdiff_t{-1} : static_cast<std::ptrdiff_t>(read);
    };
}

// The process's peak resident memory since the last reset, in bytes (Linux: VmHWM, reset through
// clear_refs).
void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
std::int64_t PeakMemory() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    }
    return -1;
}

void ReadAlone(benchmark::State& state) {
    const auto path = Recording(kFrames);
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        RecordingStreamReader reader(FileSource(file));
        RecordView record;
        std::string bytes;
        std::int64_t records = 0;
        while (reader.Next(record, bytes) == ReadStep::Record)
            ++records;
        std::fclose(file);
        benchmark::DoNotOptimize(records);
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(kFrames),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

// The console's own map with the battery's low limit at its default threshold, and limits on
// the motors that the rising values cross once each.
McapChannelSettings WatchingEveryChannel() {
    McapChannelSettings settings{ChannelMap::Defaults(kDefaultBatteryFactor, 10.0)};
    settings.map.Find('M')->high = 500'000;
    settings.map.Find('N')->low = 100;
    settings.map.Find('N')->minDuration = std::chrono::milliseconds{50};
    return settings;
}

void Export(benchmark::State& state, std::int64_t frames, McapCompression compression,
            const std::optional<McapChannelSettings>& channels = std::nullopt) {
    const auto path = Recording(frames);
    const auto out = Folder() / "out.mcap";
    std::int64_t peak = 0;
    std::int64_t written = 0;
    for (auto _ : state) {
        ResetPeakMemory();
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::FILE* mcap = std::fopen(out.c_str(), "wb");
        RecordingStreamReader reader(FileSource(file));
        McapWriterOptions options;
        options.compression = compression;
        McapWriter writer(
            [mcap](std::string_view bytes) {
                return std::fwrite(bytes.data(), 1, bytes.size(), mcap) == bytes.size();
            },
            options);
        const auto error = channels ? WriteRecordingMcap(reader, writer, *channels)
                                    : WriteRecordingMcap(reader, writer);
        if (error || writer.Finish())
            state.SkipWithError("the export failed");
        written = std::ftell(mcap);
        std::fclose(mcap);
        std::fclose(file);
        peak = PeakMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames),
                                                    benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_MiB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["recording_MiB"] =
        static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
    state.counters["mcap_MiB"] = static_cast<double>(written) / (1 << 20);
}

BENCHMARK(ReadAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(Export, zstd, kFrames, McapCompression::Zstd)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(Export, none, kFrames, McapCompression::None)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(Export, zstd_alarms_watched, kFrames, McapCompression::Zstd,
                  WatchingEveryChannel())
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(Export, zstd_four_times_longer, 4 * kFrames, McapCompression::Zstd)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
