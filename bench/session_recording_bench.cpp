// What recording adds to the session's entry for received bytes: ConsoleSession::Ingest of
// one-frame datagrams (with their sender) and of 4 KiB serial chunks, with nobody listening
// and with a SessionRecorder writing to a file in a scratch directory. CPU time per chunk; the
// recorder's own time is the difference. The recorder writes whenever 64 KiB wait, as it does
// under a flood; its timer never runs here.
#include "session/console_session.h"
#include "session/session_recorder.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using torvane::ConsoleSession;
using torvane::Link;

constexpr std::size_t kSerialChunkBytes = 4096;
constexpr std::size_t kFrameBytes = 11; // "V00000C6E\r\n"

std::string Frame(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%c%08X\r\n", "MNV"[value % 3], value);
    return text;
}

// A session, recording when asked, its clock a counter so that no clock is read per chunk.
class Bench {
public:
    explicit Bench(bool recording) {
        session_.SetClock(
            [this] { return torvane::TrafficTime{} + std::chrono::microseconds(++tick_); });
        session_.SetUdpTargetHost(QStringLiteral("192.168.1.79"));
        session_.DropFramesUnderWay();
        if (recording) {
            recorder_ = std::make_unique<torvane::SessionRecorder>(session_);
            if (!recorder_->Start(dir_.filePath(QStringLiteral("bench.rec"))).Ok())
                std::abort();
        }
    }
    ConsoleSession& Session() { return session_; }
    torvane::TrafficTime Now() { return session_.Now(); }

private:
    QTemporaryDir dir_;
    std::int64_t tick_ = 0;
    ConsoleSession session_;
    std::unique_ptr<torvane::SessionRecorder> recorder_;
};

void BM_IngestDatagram(benchmark::State& state) {
    Bench bench(state.range(0) != 0);
    const torvane::UdpSender robot{QHostAddress(QStringLiteral("192.168.1.79")), 4210};
    std::vector<QByteArray> datagrams;
    for (std::uint32_t i = 0; i < 3000; ++i)
        datagrams.push_back(QByteArray::fromStdString(Frame(i)));
    std::size_t next = 0;
    for (auto _ : state) {
        bench.Session().Ingest(Link::Udp, datagrams[next], bench.Now(), robot);
        next = next + 1 == datagrams.size() ? 0 : next + 1;
    }
    state.SetLabel(state.range(0) != 0 ? "recording" : "not recording");
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_IngestSerialChunk(benchmark::State& state) {
    Bench bench(state.range(0) != 0);
    std::string stream;
    for (std::uint32_t i = 0; stream.size() < kSerialChunkBytes; ++i)
        stream += Frame(i);
    const QByteArray chunk = QByteArray::fromStdString(stream.substr(0, kSerialChunkBytes));
    for (auto _ : state)
        bench.Session().Ingest(Link::Serial, chunk, bench.Now());
    state.SetLabel(state.range(0) != 0 ? "recording" : "not recording");
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()) *
                                                        (kSerialChunkBytes / kFrameBytes),
                                                    benchmark::Counter::kIsRate);
}

BENCHMARK(BM_IngestDatagram)->Arg(0)->Arg(1);
BENCHMARK(BM_IngestSerialChunk)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
