// The long CSV's cost (`--export-csv`): a recording in memory decoded and written as a row per
// frame, without a channel map (names and units empty, the raw value shown) and with the
// console's default map read over a channels.ini that names and converts the channels, the
// form the command line writes. For one-frame datagrams and for serial lines of three frames.
#include "channels/channel_map_file.h"
#include "channels/recording_csv.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr std::int64_t kRecords = 100'000;
constexpr std::string_view kHeader = "torvane-recording 1 start=2026-12-17T09:00:00.000000Z\n";

std::string Frame(char letter, std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%c%08X", letter, value);
    return text;
}

struct Recording {
    std::string text;
    std::int64_t frames = 0;
};

Recording Datagrams() {
    Recording recording{std::string(kHeader), 0};
    for (std::int64_t i = 0; i < kRecords; ++i) {
        recording.text += std::to_string(i * 100) + " rx udp 127.0.0.1:4210 " +
                          Frame("VMN"[i % 3], static_cast<std::uint32_t>(3000 + i % 200)) + "\n";
        ++recording.frames;
    }
    return recording;
}

Recording SerialLines() {
    Recording recording{std::string(kHeader), 0};
    for (std::int64_t i = 0; i < kRecords; ++i) {
        const auto value = static_cast<std::uint32_t>(1500 + i % 100);
        recording.text += std::to_string(i * 100) + " rx serial " + Frame('V', 3180) + "\\r\\n" +
                          Frame('M', value) + "\\r\\n" + Frame('N', value) + "\\r\\n\n";
        recording.frames += 3;
    }
    return recording;
}

torvane::ChannelLabels MappedLabels() {
    const torvane::ChannelMap defaults = torvane::ChannelMap::Defaults();
    return torvane::ReadChannelMap("[M]\nunit=rpm\nscale=0.5\n[N]\nunit=rpm\nscale=0.5\n", defaults)
        .map.Labels();
}

void Run(benchmark::State& state, const Recording& recording,
         const torvane::ChannelLabels& labels) {
    std::string csv;
    for (auto _ : state) {
        csv.clear();
        if (torvane::AppendFramesCsv(recording.text, csv, labels))
            state.SkipWithError("the recording did not read");
        benchmark::DoNotOptimize(csv.data());
    }
    state.SetItemsProcessed(state.iterations() * recording.frames);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(csv.size()));
}

void BM_DatagramsWithoutMap(benchmark::State& state) {
    static const Recording recording = Datagrams();
    Run(state, recording, torvane::NoChannelLabels);
}
BENCHMARK(BM_DatagramsWithoutMap)->Unit(benchmark::kMillisecond);

void BM_DatagramsWithMap(benchmark::State& state) {
    static const Recording recording = Datagrams();
    Run(state, recording, MappedLabels());
}
BENCHMARK(BM_DatagramsWithMap)->Unit(benchmark::kMillisecond);

void BM_SerialLinesWithoutMap(benchmark::State& state) {
    static const Recording recording = SerialLines();
    Run(state, recording, torvane::NoChannelLabels);
}
BENCHMARK(BM_SerialLinesWithoutMap)->Unit(benchmark::kMillisecond);

void BM_SerialLinesWithMap(benchmark::State& state) {
    static const Recording recording = SerialLines();
    Run(state, recording, MappedLabels());
}
BENCHMARK(BM_SerialLinesWithMap)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
