// Throughput of TChannels::Feed on a realistic received stream, in the chunk sizes a link
// hands over (single serial bytes, small reads, large datagrams or buffered reads), beside
// a plain memchr pass over the same bytes as the ceiling.
#include "channels/channels.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kStreamBytes = 4 << 20;

// Telemetry as a robot sends it: battery and motor frames on their own lines or back to
// back, a few other channels, markers, comma and blank separators, a cut frame and line
// noise now and then.
const std::string& Stream() {
    static const std::string stream = [] {
        std::mt19937 random(42);
        constexpr char kDigits[] = "0123456789ABCDEF";
        auto frame = [&](char channel) {
            std::string text(1, channel);
            for (int i = 0; i < 8; ++i)
                text += kDigits[random() % 16];
            return text;
        };
        std::string text;
        text.reserve(kStreamBytes + 64);
        while (text.size() < kStreamBytes) {
            switch (random() % 12) {
            case 0:
                text += frame('V') + "\r\n";
                break;
            case 1:
                text += frame('M') + frame('N') + "\r\n";
                break;
            case 2:
                text += frame('M') + "," + frame('N') + "\n";
                break;
            case 3:
                text += "+" + frame('S') + " " + frame('S') + "*\r\n";
                break;
            case 4:
                text += frame('t') + " ";
                break;
            case 5:
                text += frame('V').substr(0, 5) + "\r\n";
                break; // cut frame
            case 6:
                text += "\x03\xff noise ?\r\n";
                break;
            default:
                text += frame('V') + frame('M') + frame('N') + "\r\n";
                break;
            }
        }
        text.resize(kStreamBytes);
        return text;
    }();
    return stream;
}

void BM_Feed(benchmark::State& state) {
    const std::string& stream = Stream();
    const auto chunk = static_cast<std::size_t>(state.range(0));
    std::int64_t frames = 0;
    std::int64_t checksum = 0;
    torvane::TChannels decoder(
        [&](char channel, std::int32_t value, std::int32_t marker) {
            ++frames;
            checksum += channel + value + marker;
        },
        8);
    for (auto _ : state) {
        const std::string_view text(stream);
        for (std::size_t pos = 0; pos < text.size(); pos += chunk)
            decoder.Feed(text.substr(pos, chunk));
    }
    benchmark::DoNotOptimize(checksum);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(stream.size()));
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Feed)->Arg(1)->Arg(64)->Arg(64 << 10)->Unit(benchmark::kMillisecond);

// As the session feeds a link's decoder: each chunk with a handler of its own that knows the
// chunk's link and time (one reference, as the session's, so std::function does not allocate).
void BM_FeedWithChunkHandler(benchmark::State& state) {
    const std::string& stream = Stream();
    const auto chunk = static_cast<std::size_t>(state.range(0));
    struct Counts {
        std::int64_t frames = 0;
        std::int64_t checksum = 0;
        std::int64_t chunkTime = 0;
    } counts;
    torvane::TChannels decoder([](char, std::int32_t, std::int32_t) {}, 8);
    for (auto _ : state) {
        const std::string_view text(stream);
        for (std::size_t pos = 0; pos < text.size(); pos += chunk) {
            ++counts.chunkTime;
            decoder.Feed(text.substr(pos, chunk),
                         [&counts](char channel, std::int32_t value, std::int32_t marker) {
                             ++counts.frames;
                             counts.checksum += channel + value + marker + counts.chunkTime;
                         });
        }
    }
    benchmark::DoNotOptimize(counts.checksum);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(stream.size()));
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(counts.frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FeedWithChunkHandler)->Arg(1)->Arg(64)->Arg(64 << 10)->Unit(benchmark::kMillisecond);

// The ceiling: one pass looking for a byte the stream never holds.
void BM_MemchrReference(benchmark::State& state) {
    const std::string& stream = Stream();
    for (auto _ : state) {
        const void* found = std::memchr(stream.data(), '\x01', stream.size());
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_MemchrReference)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
