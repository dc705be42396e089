/*
 * Records a session's received and sent traffic as lines in a file. Start creates the file, writes
 * the header and connects to the session; from then on records gather in lines_, which is written
 * out when it reaches kFlushBytes or when the flush timer fires. Stop writes what is left and
 * hands the file to a worker thread to close. A failed write or a removed file ends the recording
 * through Fail instead, which emits Stopped.
 */
#include "session/session_recorder.h"

#include "channels/recording_format.h"
#include "platform/append_file.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <memory>
#include <string_view>
#include <utility>

namespace torvane {
namespace {

RecordLink RecordLinkOf(Link link) {
    return link == Link::Serial ? RecordLink::Serial : RecordLink::Udp;
}

} // namespace

SessionRecorder::SessionRecorder(ConsoleSession& session, QObject* parent)
    : QObject(parent), session_(session), file_(std::make_unique<platform::AppendFile>()) {
    flushTimer_.setInterval(kFlushInterval);
    connect(&flushTimer_, &QTimer::timeout, this, &SessionRecorder::OnFlushTimer);
}

SessionRecorder::~SessionRecorder() {
    Stop();
}

bool SessionRecorder::Recording() const {
    // The open file is the only sign of a recording, so a path that ends one must close or replace
    // file_.
    return file_->IsOpen();
}

RecorderResult SessionRecorder::Start(const QString& path) {
    if (Recording())
        return {QStringLiteral("Already recording to %1").arg(path_)};
    if (const auto error = file_->Create(path))
        return {QStringLiteral("Cannot create %1: %2").arg(path, *error)};
    path_ = path;
    bytesWritten_ = 0;
    // Read together with the wall clock: records count from this moment, and the header ties it to
    // the time of day.
    start_ = session_.Now();
    const auto wallStart =
        std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    lines_.clear();
    AppendHeaderLine(lines_, RecordingHeader{kRecordingVersion, wallStart});
    // The header goes out at once, so that even a recording cut short at once is one.
    if (const auto error = file_->Append(lines_)) {
        file_->Close();
        return {QStringLiteral("Cannot write %1: %2").arg(path, *error)};
    }
    bytesWritten_ = lines_.size();
    lines_.clear();
    // Connected only once the header is written, so no record can come before it.
    chunkConnection_ =
        connect(&session_, &ConsoleSession::ChunkReceived, this, &SessionRecorder::OnChunk);
    sentConnection_ =
        connect(&session_, &ConsoleSession::MessageSent, this, &SessionRecorder::OnSent);
    flushTimer_.start();
    return {};
}

RecorderResult SessionRecorder::Stop() {
    if (!Recording())
        return {};
    // Without this, later traffic would go on filling lines_ and be flushed to the fresh file_ set
    // below, which is not open.
    Detach();
    // An error here is held back until the close is under way, so the file is closed in that case
    // too.
    const auto writeError = lines_.empty() ? std::nullopt : file_->Append(lines_);
    if (!writeError)
        bytesWritten_ += lines_.size();
    lines_.clear();
    // The sync to the disk can take a long time on a slow or busy disk: it runs on a worker
    // thread, never holding the window (which sends the stops). A sync that fails is reported
    // by SyncFailed. The program's end waits for it (Qt's global pool is drained at exit).
    QThreadPool::globalInstance()->start(
        [file = std::shared_ptr<platform::AppendFile>(
             std::exchange(file_, std::make_unique<platform::AppendFile>())),
         recorder = QPointer<SessionRecorder>(this), path = path_] {
            const std::optional<QString> syncError = file->Close();
            if (!syncError)
                return;
            // Queued to the application object's thread, because the recorder may be gone by the
            // time the sync ends; the QPointer is then null and the error is dropped.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [recorder, text = QStringLiteral("Cannot write %1: %2").arg(path, *syncError)] {
                    if (recorder)
                        emit recorder->SyncFailed(text);
                },
                Qt::QueuedConnection);
        });
    if (writeError)
        return {QStringLiteral("Cannot write %1: %2").arg(path_, *writeError)};
    return {};
}

void SessionRecorder::Detach() {
    flushTimer_.stop();
    disconnect(chunkConnection_);
    disconnect(sentConnection_);
}

std::int64_t SessionRecorder::MicrosSinceStart(TrafficTime time) const {
    // Any part finer than a microsecond is cut off: a chunk 2.5 ms after the start gives 2500.
    return std::chrono::duration_cast<std::chrono::microseconds>(time - start_).count();
}

// Keeps the last sender's text, so a run of chunks from one address is formatted once. The
// returned text changes with the next different address; OnChunk writes its line before that. A
// null address gives empty text.
const std::string& SessionRecorder::SenderText(const QHostAddress& address) {
    // Equal addresses may differ in their zone, which the comparison leaves out.
    if (address != sender_ || address.scopeId() != senderScope_) {
        sender_ = address;
        senderScope_ = address.scopeId();
        senderText_ = address.isNull() ? std::string() : address.toString().toStdString();
    }
    return senderText_;
}

void SessionRecorder::OnChunk(const ReceivedChunk& chunk) {
    RecordView record;
    record.timeMicros = MicrosSinceStart(chunk.time);
    record.direction = RecordDirection::Received;
    record.link = RecordLinkOf(chunk.link);
    // Serial chunks have no sender, so for them these fields keep their defaults.
    if (chunk.link == Link::Udp) {
        record.ignored = chunk.ignored;
        record.senderAddress = SenderText(chunk.sender.address);
        record.senderPort = chunk.sender.port;
    }
    record.bytes = BytesView(chunk.bytes);
    AppendRecordLine(lines_, record);
    // Flushing by size as well keeps heavy traffic from piling up in memory between timer ticks.
    if (lines_.size() >= kFlushBytes)
        Flush();
}

void SessionRecorder::OnSent(const SentMessage& message) {
    RecordView record;
    record.timeMicros = MicrosSinceStart(message.time);
    record.direction = RecordDirection::Sent;
    record.link = RecordLinkOf(message.link);
    record.bytes = BytesView(message.bytes);
    AppendRecordLine(lines_, record);
    if (lines_.size() >= kFlushBytes)
        Flush();
}

void SessionRecorder::OnFlushTimer() {
    // A file whose folder was removed takes writes without complaint, and keeps none.
    if (!file_->StillAt(path_)) {
        Fail(QStringLiteral("The recording file %1 was removed").arg(path_));
        return;
    }
    Flush();
}

void SessionRecorder::Flush() {
    if (lines_.empty())
        return;
    if (const auto error = file_->Append(lines_)) {
        Fail(QStringLiteral("Cannot write %1: %2").arg(path_, *error));
        return;
    }
    bytesWritten_ += lines_.size();
    lines_.clear();
}

void SessionRecorder::Fail(const QString& reason) {
    // Lines not yet written are dropped. Unlike Stop, this closes the file on the calling thread,
    // and before the signal, so a listener of Stopped already finds Recording false.
    Detach();
    lines_.clear();
    file_->Close();
    emit Stopped(reason);
}

} // namespace torvane

#include "session/moc_session_recorder.cpp"
