// A console session recording into the file its argument names, fed the chunks of
// recording_child_chunks.h through the session's entry for received bytes until it is killed
// (or, should nobody kill it, for a minute at most). For the test that a recording cut short by
// SIGKILL reads back whole up to its last complete line. Nothing is sent anywhere.
#include "recording_child_chunks.h"

#include "session/console_session.h"
#include "session/session_recorder.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>

int main(int argc, char* argv[]) {
    using namespace std::chrono_literals;
    using torvane::testing::ChildChunkAt;
    constexpr int kChunksPerTick = 5;
    constexpr auto kTickInterval = 1ms;
    constexpr auto kLifeLimit = 60s;

    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: recording_child FILE\n");
        return 2;
    }
    torvane::ConsoleSession session;
    session.SetUdpTargetHost(QString::fromLatin1(torvane::testing::kChildRobot));
    torvane::SessionRecorder recorder(session);
    if (const auto result = recorder.Start(QString::fromLocal8Bit(argv[1])); !result.Ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error));
        return 3;
    }
    std::uint64_t next = 0;
    QTimer feed;
    feed.setInterval(kTickInterval);
    QObject::connect(&feed, &QTimer::timeout, &session, [&] {
        for (int i = 0; i < kChunksPerTick; ++i) {
            const auto chunk = ChildChunkAt(next++);
            session.Ingest(chunk.link, chunk.bytes, session.Now(), chunk.sender);
        }
    });
    feed.start();
    QTimer::singleShot(kLifeLimit, &application, &QCoreApplication::quit);
    return application.exec();
}
