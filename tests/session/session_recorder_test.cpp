// Recording a session: what the live links receive and what is sent reads back from the file
// byte for byte; lines reach the file while recording; a full disk or a removed folder stops
// the recording and the session goes on; a recording killed with SIGKILL reads back up to its
// last complete line.
#include "recording_child_chunks.h"
#include "recording_file.h"
#include "traffic_tap.h"

#include "session/session_recorder.h"
#include "test_support/event_wait.h"
#include "test_support/file_size_limit.h"
#include "test_support/row_name.h"
#include "test_support/serial_pty.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QThreadPool>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>

namespace torvane::testing {
namespace session_recorder_test {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::PrintTo;

// Short forms for the expected records below, whose fields run in the order time, direction, link,
// ignored, sender address, sender port, bytes. Serial chunks and everything sent have an empty
// address and port 0.
constexpr auto kRx = RecordDirection::Received;
constexpr auto kTx = RecordDirection::Sent;
constexpr auto kSerial = RecordLink::Serial;
constexpr auto kUdp = RecordLink::Udp;
constexpr int kStartTick = 100;

// Record times count from the start of the recording, and the tests start it while the clock
// stands at kStartTick. Tick 105 is therefore expected as (105 - 100) * 1000 = 5000. The cast
// comes before the multiplication so that the product is computed in 64 bits.
std::int64_t MicrosSinceStart(int tick) {
    return static_cast<std::int64_t>(tick - kStartTick) * 1000;
}

// Uses the overload that does not throw, so a file that is missing or cannot be queried counts as
// 0 bytes and a test can poll the size inside WaitUntil.
std::uint64_t FileSize(const std::string& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : size;
}

// Members are destroyed in reverse order: context goes before the recorder, which cuts the Stopped
// connection, and the recorder goes before the session it refers to. Keep that order when adding
// members.
class SessionRecorderTest : public ::testing::Test {
protected:
    SessionRecorderTest() {
        // The clock reads `now` at each call, so a test sets the time of live traffic by assigning
        // it. Chunks given straight to Ingest carry their own tick instead.
        session.SetClock([this] { return Tick(now); });
        // Without this the decoders would start inside a frame and lose the first one, and the
        // frame lists expected below would not match.
        session.DropFramesUnderWay();
        QObject::connect(&recorder, &SessionRecorder::Stopped, &context,
                         [this](const QString& reason) { stopReasons.push_back(reason); });
    }

    int now = kStartTick;
    ConsoleSession session;
    TrafficTap tap{session};
    SessionRecorder recorder{session};
    QObject context;
    std::vector<QString> stopReasons;
};

TEST_F(SessionRecorderTest, WhatBothLinksReceiveAndWhatIsSentReadsBackExactly) {
    PseudoTerminal line;
    ASSERT_TRUE(session.OpenSerial(line.Path()).Ok());
    ASSERT_TRUE(session.ListenUdp(0, QStringLiteral("127.0.0.1")));
    session.SetUdpTargetHost(QStringLiteral("127.0.0.1"));
    QUdpSocket robot;
    ASSERT_TRUE(robot.bind(QHostAddress::LocalHost, 0));
    // A second loopback address gives a sender that differs from the target by address and not
    // just by port. Its datagram is ignored by the decoder but must still be recorded, with the
    // ignored flag set.
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress(QStringLiteral("127.0.0.9")), 0));

    using std::chrono::floor;
    using std::chrono::microseconds;
    // Both bounds are cut to whole microseconds. With a finer lower bound, a start time kept in
    // microseconds could seem too early: 10.7 before and 10.9 at the start would compare as 10.7
    // and 10.
    const auto wallBefore = floor<microseconds>(std::chrono::system_clock::now());
    ASSERT_TRUE(recorder.Start(QStringLiteral("session.rec")).Ok());
    const auto wallAfter = floor<microseconds>(std::chrono::system_clock::now());
    EXPECT_TRUE(recorder.Recording());

    now = 105;
    robot.writeDatagram("V00000C6E", QHostAddress::LocalHost, session.UdpLocalPort());
    // Each arrival is awaited before `now` moves on, because a live chunk is stamped when it is
    // taken in. Moving on at once could give this datagram tick 107.
    ASSERT_TRUE(WaitUntil([&] { return tap.chunks.size() == 1; }));
    now = 107;
    // The s suffix keeps the leading zero byte, at which a plain C string would end. The text is 6
    // bytes long and also holds a byte outside ASCII and a line break, which must not split or
    // alter the record.
    const std::string strangerBytes = "\0\xFFhi\r\n"s;
    stranger.writeDatagram(QByteArray::fromStdString(strangerBytes), QHostAddress::LocalHost,
                           session.UdpLocalPort());
    ASSERT_TRUE(WaitUntil([&] { return tap.chunks.size() == 2; }));
    now = 110;
    const std::string serialBytes = "M000005DC\r\n\x80\\ N";
    line.Write(serialBytes);
    // Counts bytes, not chunks: 9 for the frame, 2 for the line break, then 0x80, a backslash, a
    // space and N make 15.
    ASSERT_TRUE(WaitUntil([&] { return session.Counters(Link::Serial).bytes == 15; }));
    now = 120;
    const QString target = QStringLiteral("127.0.0.1:%1").arg(robot.localPort());
    ASSERT_TRUE(session.SendUdp("S00FF0000S01FF0000", target).Ok());
    ASSERT_TRUE(session.SendSerial("R0000\r"));
    ASSERT_TRUE(recorder.Stop().Ok());
    EXPECT_FALSE(recorder.Recording());
    // Stopped is not emitted for a stop the caller asked for, only its return value tells the
    // result.
    EXPECT_TRUE(stopReasons.empty());

    const RecordingFile file = ReadRecordingFile("session.rec");
    EXPECT_TRUE(file.errors.empty());
    EXPECT_EQ(recorder.BytesWritten(), FileSize("session.rec"));
    ASSERT_TRUE(file.header);
    EXPECT_GE(file.header->start, wallBefore);
    EXPECT_LE(file.header->start, wallAfter);
    // Two datagrams, at least one serial chunk and two sends. The check also keeps the loop's
    // range, from begin() + 2 to end() - 2, from running backwards.
    ASSERT_GE(file.records.size(), 5u);
    const auto& records = file.records;
    EXPECT_EQ(records[0], (Record{MicrosSinceStart(105), kRx, kUdp, false, "127.0.0.1",
                                  robot.localPort(), "V00000C6E"}));
    EXPECT_EQ(records[1], (Record{MicrosSinceStart(107), kRx, kUdp, true, "127.0.0.9",
                                  stranger.localPort(), strangerBytes}));
    // The terminal may hand the serial bytes over in more than one chunk.
    std::string serialReceived;
    // Each record is compared with its own bytes, so this checks only the other fields. The
    // content is checked once the pieces are joined.
    for (auto record = records.begin() + 2; record != records.end() - 2; ++record) {
        EXPECT_EQ(*record,
                  (Record{MicrosSinceStart(110), kRx, kSerial, false, "", 0, record->bytes}));
        serialReceived += record->bytes;
    }
    EXPECT_EQ(serialReceived, serialBytes);
    // Both sends happened at tick 120, so their order in the file, UDP and then serial, is the
    // order of the calls and cannot be told from the times.
    EXPECT_EQ(records.end()[-2],
              (Record{MicrosSinceStart(120), kTx, kUdp, false, "", 0, "S00FF0000S01FF0000"}));
    EXPECT_EQ(records.end()[-1],
              (Record{MicrosSinceStart(120), kTx, kSerial, false, "", 0, "R0000\r"}));
}

TEST_F(SessionRecorderTest, LinesReachTheFileWhileRecordingAndNoneAfterStop) {
    ASSERT_TRUE(recorder.Start(QStringLiteral("lines.rec")).Ok());
    // BytesWritten includes the header, so this is the size from which growth is measured.
    const std::uint64_t header = recorder.BytesWritten();
    EXPECT_EQ(FileSize("lines.rec"), header) << "the header is written at once";

    session.Ingest(Link::Serial, "V00000001", Tick(101));
    ASSERT_TRUE(WaitUntil([&] { return FileSize("lines.rec") > header; }))
        << "lines wait no longer than the flush interval";
    EXPECT_EQ(recorder.BytesWritten(), FileSize("lines.rec"));

    // More than kFlushBytes waiting go out without waiting for the interval.
    const std::string big(SessionRecorder::kFlushBytes, 'V');
    // No events are processed between this call and the size check, so the write has to happen
    // inside Ingest. The file must exceed big.size() because it also holds the header and the
    // earlier line.
    session.Ingest(Link::Serial, QByteArray::fromStdString(big), Tick(102));
    EXPECT_GT(FileSize("lines.rec"), big.size());
    EXPECT_EQ(recorder.BytesWritten(), FileSize("lines.rec"));

    ASSERT_TRUE(recorder.Stop().Ok());
    const std::uint64_t stopped = FileSize("lines.rec");
    session.Ingest(Link::Serial, "V00000003", Tick(103));
    // Two intervals give a flush timer still running after Stop the time to fire and show itself
    // as growth.
    ProcessEventsFor(2 * SessionRecorder::kFlushInterval);
    EXPECT_EQ(FileSize("lines.rec"), stopped);
    EXPECT_TRUE(recorder.Stop().Ok()) << "stopping again does nothing";

    const RecordingFile file = ReadRecordingFile("lines.rec");
    EXPECT_TRUE(file.errors.empty());
    // The times come from the ticks passed to Ingest, 101 and 102, although `now` stays at 100
    // throughout. The chunk of tick 103 is absent because it came after Stop.
    EXPECT_EQ(file.records, (std::vector<Record>{{1000, kRx, kSerial, false, "", 0, "V00000001"},
                                                 {2000, kRx, kSerial, false, "", 0, big}}));
}

// Stop hands the last sync to a worker thread: the recorder may go at once, the file is whole
// and closed once the sync is done, and nothing is reported for a sync that went well.
TEST_F(SessionRecorderTest, TheLastSyncRunsOffTheCallersThreadAndLeavesTheFileWhole) {
    // Held by pointer so that it can be destroyed right after Stop, while the sync may still be
    // running. The fixture's own recorder watches the same session but is never started here.
    auto stopping = std::make_unique<SessionRecorder>(session);
    QSignalSpy syncFailed(stopping.get(), &SessionRecorder::SyncFailed);
    ASSERT_TRUE(stopping->Start(QStringLiteral("stopping.rec")).Ok());
    session.Ingest(Link::Serial, QByteArray("M000005DC\r\n"), session.Now());
    ASSERT_TRUE(stopping->Stop().Ok());
    // Read before the reset, since the count goes with the recorder.
    const std::uint64_t written = stopping->BytesWritten();
    stopping.reset();
    // The worker has to finish before the file is judged; processEvents then delivers what it may
    // have queued for this thread.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(written, FileSize("stopping.rec"));
    const RecordingFile file = ReadRecordingFile("stopping.rec");
    EXPECT_TRUE(file.errors.empty());
    EXPECT_EQ(syncFailed.count(), 0);
}

TEST_F(SessionRecorderTest, AFileThatCannotBeCreatedIsAnErrorNamingIt) {
    fs::create_directory("folder");
    struct Row {
        const char* path;
        const char* error;
    };
    // One path lacks its parent folder and the other is itself a folder, so the system gives a
    // different reason for each. A failed Start leaves the recorder usable: the same one starts
    // first.rec below.
    for (const auto& [path, error] :
         {Row{"missing/x.rec", "Cannot create missing/x.rec: No such file or directory"},
          Row{"folder", "Cannot create folder: Is a directory"}}) {
        EXPECT_EQ(recorder.Start(QString::fromLatin1(path)).error, QString::fromLatin1(error));
        EXPECT_FALSE(recorder.Recording());
        EXPECT_TRUE(recorder.Path().isEmpty()) << "no recording was made";
    }

    ASSERT_TRUE(recorder.Start(QStringLiteral("first.rec")).Ok());
    // The refusal comes before the second file is created and leaves the first recording running,
    // with its path unchanged.
    EXPECT_EQ(recorder.Start(QStringLiteral("second.rec")).error,
              QStringLiteral("Already recording to first.rec"));
    EXPECT_TRUE(recorder.Recording());
    EXPECT_EQ(recorder.Path(), QStringLiteral("first.rec"));
    EXPECT_FALSE(fs::exists("second.rec"));
    EXPECT_TRUE(stopReasons.empty());
}

// --- Faults while recording ----------------------------------------------------------------

enum class Fault { DiskFull, FolderRemoved };

// Holds a fault in place: the file size limit of the process standing in for a full disk (so
// the write is refused after part of it, as a full disk does), or the folder removed.
class InjectedFault {
public:
    // `roomBytes` is the file size at which writes begin to fail, counted from the start of the
    // file, and matters only for DiskFull. The limit lasts as long as this object; a removed
    // folder stays removed.
    InjectedFault(Fault fault, std::uint64_t roomBytes) {
        if (fault == Fault::FolderRemoved)
            fs::remove_all("folder");
        else
            limit_.emplace(roomBytes);
    }

private:
    std::optional<FileSizeLimit> limit_;
};

struct FaultRow {
    const char* name;
    Fault fault;
    // The full text expected from Stopped. A size limit is reported by the system as "File too
    // large", where a disk that is really full would give another message.
    const char* reason;
};

class RecorderFaultTest : public SessionRecorderTest,
                          public ::testing::WithParamInterface<FaultRow> {};

TEST_P(RecorderFaultTest, StopsTheRecordingWithItsReasonAndTheSessionGoesOn) {
    const FaultRow& row = GetParam();
    fs::create_directory("folder");
    const std::string path = "folder/faulty.rec";
    ASSERT_TRUE(recorder.Start(QString::fromStdString(path)).Ok());
    const std::uint64_t header = recorder.BytesWritten();
    session.Ingest(Link::Serial, "V00000001", Tick(101));
    // One line must be in the file before the fault, so that there is a known size and content to
    // compare with afterwards.
    ASSERT_TRUE(WaitUntil([&] { return recorder.BytesWritten() > header; }));
    const std::uint64_t written = recorder.BytesWritten();
    ASSERT_EQ(FileSize(path), written);
    const std::vector<Record> before = {{1000, kRx, kSerial, false, "", 0, "V00000001"}};
    ASSERT_EQ(ReadRecordingFile(path).records, before);

    {
        // The limit leaves room for 20 bytes. The fifty datagrams hold 50 * 9 = 450 bytes of
        // payload alone, so the write is cut short partway. With the folder gone, POSIX still
        // accepts writes to the open file, so that loss has to be noticed by other means than a
        // failed write.
        InjectedFault fault(row.fault, written + 20);
        for (int i = 0; i < 50; ++i)
            session.Ingest(Link::Udp, "V00000002", Tick(102),
                           UdpSender{QHostAddress::LocalHost, 4210});
        // Waits inside the block, so that the fault still holds when the waiting lines are
        // written.
        ASSERT_TRUE(WaitUntil([&] { return !stopReasons.empty(); }));
    }
    EXPECT_FALSE(recorder.Recording());
    // Exactly one reason: further chunks after the failure must not report it again.
    EXPECT_EQ(stopReasons, std::vector<QString>{QString::fromLatin1(row.reason)});

    // The session goes on receiving and decoding.
    session.Ingest(Link::Serial, "M00000003", Tick(103));
    EXPECT_EQ(tap.Frames(Link::Serial), "V:1:0 M:3:0");
    EXPECT_EQ(session.Counters(Link::Udp).frames, 50u);

    if (row.fault == Fault::DiskFull) {
        // The part of the write the disk took was cut off again: the file ends after a line.
        const RecordingFile file = ReadRecordingFile(path);
        EXPECT_TRUE(file.errors.empty());
        // None of the fifty datagrams may remain, only the line written before the fault.
        EXPECT_EQ(file.records, before);
        EXPECT_EQ(FileSize(path), written);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RecorderFaultTest,
    ::testing::Values(FaultRow{"DiskFull", Fault::DiskFull,
                               "Cannot write folder/faulty.rec: File too large"},
                      FaultRow{"FolderRemoved", Fault::FolderRemoved,
                               "The recording file folder/faulty.rec was removed"}),
    RowName());

// --- Killed while recording --------------------------------------------------------------

std::size_t LinesIn(const std::string& path) {
    // Counts line ends, so a last line still being written is left out and the header line is
    // included.
    const std::string text = FileBytes(path);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(SessionRecorderKilled, TheFileReadsBackUpToItsLastCompleteLine) {
    constexpr std::size_t kLinesBeforeKill = 500;
    const std::string path = QDir::current().absoluteFilePath("killed.rec").toStdString();
    QProcess child;
    child.start(QStringLiteral(RECORDING_CHILD), {QString::fromStdString(path)});
    ASSERT_TRUE(child.waitForStarted());
    // Also ends when the child exits early, so a child that fails to start recording is reported
    // at once with its error output instead of running into the timeout.
    ASSERT_TRUE(WaitUntil(
        [&] { return child.state() != QProcess::Running || LinesIn(path) >= kLinesBeforeKill; }));
    ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished());
    // Shows that the signal ended the child; had it finished by itself first, the status would be
    // NormalExit.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    const RecordingFile file = ReadRecordingFile(path, CutLastLine::Ignore);
    EXPECT_TRUE(file.errors.empty());
    ASSERT_TRUE(file.header);
    // One of the lines counted is the header, so 500 complete lines hold at least 499 records.
    ASSERT_GE(file.records.size(), kLinesBeforeKill - 1);
    std::int64_t lastTime = 0;
    for (std::size_t i = 0; i < file.records.size(); ++i) {
        const Record& record = file.records[i];
        const ChildChunk chunk = ChildChunkAt(i);
        const bool udp = chunk.link == Link::Udp;
        // The child's times cannot be known here, so the time is copied from the record and
        // checked below only for never going back. All other fields come from ChildChunkAt(i), so
        // record i has to be chunk i, with none lost or moved.
        const Record expected{record.timeMicros,
                              kRx,
                              udp ? kUdp : kSerial,
                              chunk.ignored,
                              udp ? chunk.sender.address.toString().toStdString() : "",
                              chunk.sender.port,
                              chunk.bytes.toStdString()};
        ASSERT_EQ(record, expected) << "record " << i;
        EXPECT_GE(record.timeMicros, lastTime);
        lastTime = record.timeMicros;
    }
    // Read strictly, the only complaint there may be is a last line cut by the kill.
    const RecordingFile strict = ReadRecordingFile(path);
    if (file.lastLineCut)
        EXPECT_EQ(strict.errors, (std::vector<RecordingReadError>{
                                     {file.records.size() + 2, "incomplete last line"}}));
    else
        EXPECT_TRUE(strict.errors.empty());
}

} // namespace session_recorder_test
} // namespace torvane::testing
