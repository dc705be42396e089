// What the live view costs the UDP ingest: one-frame datagrams ("M" and "V" frames with changing
// values) from a sender thread on loopback into a console session with the live view serving,
// at 10,000 and 50,000 datagrams/s, with no client, with one client subscribed to every channel
// and reading, and with one subscribed client that never reads. Every variant gets the same
// offered load in the same run; "ratio" is its frames decoded over those of "no client".
// "held" is how far the process's resident memory grew over the trial (the never-reading
// client's queue is bounded, so it stays small however long the trial). Latency is from the
// datagram's arrival (the session's stamp) to its message handed to the client's socket
// (FoxgloveServer's hand-off probe), over every message of the trial.
//
// The clients run in a thread of their own with Qt's WebSocket client: the reading one takes
// every message; the never-reading one subscribes, then holds its thread, so its socket's
// buffers fill and stay full.
#include "harness/event_wait.h"
#include "support/loopback_sender.h"
#include "support/stats.h"

#include "session/console_session.h"
#include "session/foxglove_live_view.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::array kRates = {10'000.0, 50'000.0};
constexpr auto kTrialDuration = 3s;
constexpr std::int64_t kMaxDatagrams = 1'000'000;

enum class ClientKind { None, Reading, NeverReading };
const char* Name(ClientKind kind) {
    switch (kind) {
    case ClientKind::None:
        return "no client";
    case ClientKind::Reading:
        return "one client reading";
    case ClientKind::NeverReading:
        return "one client never reading";
    }
    return "";
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// A viewer in a thread of its own: subscribes to every channel advertised; then reads, or holds
// its thread until told to stop.
class Viewer {
public:
    Viewer(quint16 port, bool reads) {
        thread_.start();
        QMetaObject::invokeMethod(
            &context_,
            [this, port, reads] {
                socket_ = new QWebSocket;
                QObject::connect(socket_, &QWebSocket::textMessageReceived, socket_,
                                 [this, reads](const QString& text) { OnText(text, reads); });
                QObject::connect(socket_, &QWebSocket::binaryMessageReceived, socket_,
                                 [this] { ++messages_; });
                QWebSocketHandshakeOptions options;
                options.setSubprotocols({QStringLiteral("foxglove.websocket.v1")});
                socket_->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)), options);
            },
            Qt::QueuedConnection);
        context_.moveToThread(&thread_);
    }
    ~Viewer() {
        stop_ = true;
        QMetaObject::invokeMethod(
            &context_, [this] { delete socket_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    bool Subscribed() const { return subscribed_.load(); }
    std::int64_t Messages() const { return messages_.load(); }

private:
    void OnText(const QString& text, bool reads) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        if (message[QStringLiteral("op")].toString() != QStringLiteral("advertise"))
            return;
        QJsonArray subscriptions;
        for (const QJsonValue channel : message[QStringLiteral("channels")].toArray())
            subscriptions.append(QJsonObject{
                {QStringLiteral("id"), nextId_++},
                {QStringLiteral("channelId"), channel.toObject()[QStringLiteral("id")]}});
        socket_->sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("op"), QStringLiteral("subscribe")},
                                      {QStringLiteral("subscriptions"), subscriptions}})
                .toJson(QJsonDocument::Compact)));
        socket_->flush();
        subscribed_ = true;
        if (!reads)
            while (!stop_.load())
                QThread::msleep(10);
    }

    QThread thread_;
    QObject context_;
    QWebSocket* socket_ = nullptr;
    int nextId_ = 1;
    std::atomic<bool> subscribed_{false};
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> messages_{0};
};

struct Result {
    std::int64_t sent = 0;
    std::int64_t decoded = 0;
    long heldKiB = 0;
    torvane::bench::Summary latencyMs;
    std::uint64_t dropped = 0;
};

Result Trial(double rate, ClientKind kind) {
    torvane::ConsoleSession session;
    if (!session.ListenUdp(0, QStringLiteral("127.0.0.1")))
        std::abort();
    session.DropFramesUnderWay();
    torvane::FoxgloveLiveView view(session);
    if (view.Start(QHostAddress::LocalHost, 0))
        std::abort();
    std::vector<double> latencies;
    latencies.reserve(static_cast<std::size_t>(rate * 4));
    view.Server().SetHandOffProbe([&](Clock::time_point received) {
        latencies.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - received).count());
    });
    // The channels exist before the trial, so a client subscribes to them first.
    session.Ingest(torvane::Link::Udp, "M000005DC", session.Now());
    session.Ingest(torvane::Link::Udp, "V00000C6E", session.Now());
    std::unique_ptr<Viewer> viewer;
    if (kind != ClientKind::None) {
        viewer = std::make_unique<Viewer>(view.Port(), kind == ClientKind::Reading);
        torvane::harness::WaitUntil([&] { return viewer->Subscribed(); });
        torvane::harness::ProcessEventsFor(100ms);
    }
    latencies.clear();
    const std::uint64_t before = session.Counters(torvane::Link::Udp).frames;
    const long rssBefore = ResidentKiB();

    std::string payload;
    torvane::bench::LoopbackSender sender(
        {session.UdpLocalPort(), rate, kTrialDuration, kMaxDatagrams,
         [&payload](std::int64_t i) -> std::string_view {
             char text[16];
             std::snprintf(text, sizeof text, "%c%08llX", i % 2 ? 'M' : 'V',
                           static_cast<unsigned long long>(i));
             payload = text;
             return payload;
         },
         nullptr, 0});
    torvane::harness::WaitUntil([&] { return sender.Finished(); }, kTrialDuration + 5s);
    std::uint64_t last = 0;
    torvane::harness::WaitUntil([&] {
        const std::uint64_t now = session.Counters(torvane::Link::Udp).frames;
        const bool quiet = now == last;
        last = now;
        torvane::harness::ProcessEventsFor(100ms);
        return quiet && session.Counters(torvane::Link::Udp).frames == now;
    });
    Result result;
    result.sent = sender.Sent();
    result.decoded =
        static_cast<std::int64_t>(session.Counters(torvane::Link::Udp).frames - before);
    result.heldKiB = ResidentKiB() - rssBefore;
    result.latencyMs = torvane::bench::Summarize(latencies);
    result.dropped = view.Server().Counts().dropped;
    viewer.reset();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // "live_view_bench [rate [rounds]]": one rate alone, and how many rounds of the three
    // variants in turn (3 by default); a shared machine's load varies by tens of per cent from
    // trial to trial, so the medians over rounds are the figures.
    const double only = argc > 1 ? std::atof(argv[1]) : 0.0;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::printf("%-10s %-26s %9s %9s %7s %9s %8s %8s %9s\n", "rate/s", "variant", "sent", "decoded",
                "ratio", "held KiB", "p50 ms", "p99 ms", "dropped");
    for (const double rate : kRates) {
        if (only > 0 && rate != only)
            continue;
        std::map<ClientKind, std::vector<double>> ratios;
        std::map<ClientKind, std::vector<double>> p99s;
        std::map<ClientKind, std::vector<double>> held;
        for (int round = 0; round < rounds; ++round) {
            double reference = 0;
            for (const ClientKind kind :
                 {ClientKind::None, ClientKind::Reading, ClientKind::NeverReading}) {
                const Result r = Trial(rate, kind);
                if (kind == ClientKind::None)
                    reference = static_cast<double>(r.decoded);
                const double ratio =
                    reference > 0 ? static_cast<double>(r.decoded) / reference : 0.0;
                ratios[kind].push_back(ratio);
                p99s[kind].push_back(r.latencyMs.p99);
                held[kind].push_back(static_cast<double>(r.heldKiB));
                std::printf("%-10.0f %-26s %9lld %9lld %7.3f %9ld %8.3f %8.3f %9llu\n", rate,
                            Name(kind), static_cast<long long>(r.sent),
                            static_cast<long long>(r.decoded), ratio, r.heldKiB, r.latencyMs.median,
                            r.latencyMs.p99, static_cast<unsigned long long>(r.dropped));
                std::fflush(stdout);
            }
        }
        for (const ClientKind kind : {ClientKind::Reading, ClientKind::NeverReading})
            std::printf("%-10.0f %-26s median ratio %.3f, median p99 %.3f ms, most held %.0f "
                        "KiB\n",
                        rate, Name(kind), torvane::bench::Summarize(ratios[kind]).median,
                        torvane::bench::Summarize(p99s[kind]).median,
                        torvane::bench::Summarize(held[kind]).max);
    }
    return 0;
}
