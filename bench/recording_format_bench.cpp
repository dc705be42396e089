// The recording format's cost: writing a record line (what the recorder does for every chunk
// received and message sent) and reading one back (what a replay does), for one-frame datagrams
// with their sender and for 4 KiB serial chunks of back-to-back frames with line ends. Frames
// per second counts the frames the lines carry, the figure a replay into the readouts needs.
#include "channels/recording_format.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using torvane::RecordView;

constexpr std::size_t kSerialChunkBytes = 4096;
constexpr std::size_t kFrameBytes = 11; // "V00000C6E\r\n"
constexpr std::int64_t kRecords = 10'000;

// The value also picks the letter by its remainder modulo 3, so Frame(5) gives "V00000005\r\n".
// Eight hex digits hold any 32-bit value, which keeps the length at kFrameBytes.
std::string Frame(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%c%08X\r\n", "MNV"[value % 3], value);
    return text;
}

// `frames` is the total over all chunks and is kept apart from their number, because a serial
// chunk carries hundreds of frames and can end in the middle of one.
struct Case {
    std::vector<std::string> chunks;
    std::int64_t frames = 0;
    bool udp = false;
};

Case Datagrams() {
    Case datagrams{{}, 0, true};
    for (std::int64_t i = 0; i < kRecords; ++i) {
        datagrams.chunks.push_back(Frame(static_cast<std::uint32_t>(i)));
        ++datagrams.frames;
    }
    return datagrams;
}

Case SerialChunks() {
    Case serial;
    std::string stream;
    // The bound is 1,000 chunks of 4,096 bytes, or 4,096,000 bytes. Whole frames are appended
    // until it is reached, so the stream ends at 372,364 frames and 4,096,004 bytes.
    for (std::uint32_t i = 0; stream.size() < kRecords / 10 * kSerialChunkBytes; ++i)
        stream += Frame(i);
    // The cuts ignore frame boundaries: 4,096 bytes are 372 frames and 4 bytes of the next. The
    // last chunk holds just the 4 bytes left over.
    for (std::size_t at = 0; at < stream.size(); at += kSerialChunkBytes)
        serial.chunks.push_back(stream.substr(at, kSerialChunkBytes));
    // Counted over the whole stream, since counting per chunk would lose the frames split between
    // two.
    serial.frames = static_cast<std::int64_t>(stream.size() / kFrameBytes);
    return serial;
}

// Records are stamped 100 microseconds apart, so record 3 gets 300. A serial case leaves the link
// and sender at their defaults.
RecordView ViewOf(const Case& c, std::size_t i) {
    RecordView record;
    record.timeMicros = static_cast<std::int64_t>(i) * 100;
    if (c.udp) {
        record.link = torvane::RecordLink::Udp;
        record.senderAddress = "192.168.1.79";
        record.senderPort = 4210;
    }
    record.bytes = c.chunks[i];
    return record;
}

std::string Written(const Case& c) {
    std::string text;
    torvane::AppendHeaderLine(text, {});
    for (std::size_t i = 0; i < c.chunks.size(); ++i)
        torvane::AppendRecordLine(text, ViewOf(c, i));
    return text;
}

// `bytes` is the size of one iteration's text. Call this after the timing loop, when
// state.iterations() has its final count.
void Count(benchmark::State& state, const Case& c, std::size_t bytes) {
    const auto iterations = static_cast<std::int64_t>(state.iterations());
    state.SetBytesProcessed(iterations * static_cast<std::int64_t>(bytes));
    state.counters["lines/s"] = benchmark::Counter(
        static_cast<double>(iterations * static_cast<std::int64_t>(c.chunks.size())),
        benchmark::Counter::kIsRate);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(iterations * c.frames), benchmark::Counter::kIsRate);
}

void Write(benchmark::State& state, const Case& c) {
    std::string text;
    for (auto _ : state) {
        // Clearing keeps the string's capacity, so later iterations measure formatting more than
        // allocation.
        text.clear();
        for (std::size_t i = 0; i < c.chunks.size(); ++i)
            torvane::AppendRecordLine(text, ViewOf(c, i));
        benchmark::DoNotOptimize(text.data());
    }
    Count(state, c, text.size());
}

void Read(benchmark::State& state, const Case& c) {
    const std::string text = Written(c);
    RecordView record;
    std::string bytes;
    for (auto _ : state) {
        // Each iteration needs a new reader to start again from the header line.
        torvane::RecordingReader reader(text);
        std::size_t total = 0;
        while (reader.Next(record, bytes) == torvane::ReadStep::Record)
            total += record.bytes.size();
        benchmark::DoNotOptimize(total);
    }
    Count(state, c, text.size());
}

void BM_WriteDatagrams(benchmark::State& state) {
    // Static, so the input is built once even though the library may call this function several
    // times while settling the iteration count.
    static const Case c = Datagrams();
    Write(state, c);
}
void BM_ReadDatagrams(benchmark::State& state) {
    static const Case c = Datagrams();
    Read(state, c);
}
void BM_WriteSerialChunks(benchmark::State& state) {
    static const Case c = SerialChunks();
    Write(state, c);
}
void BM_ReadSerialChunks(benchmark::State& state) {
    static const Case c = SerialChunks();
    Read(state, c);
}

BENCHMARK(BM_WriteDatagrams);
BENCHMARK(BM_ReadDatagrams);
BENCHMARK(BM_WriteSerialChunks);
BENCHMARK(BM_ReadSerialChunks);

} // namespace

BENCHMARK_MAIN();
