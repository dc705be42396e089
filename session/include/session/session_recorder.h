// Records a console session into a file (the format is in docs/recording.md): every chunk
// received on either link, with the sender of a datagram and whether the sender check ignored
// it, and every message sent, each with its time since the start by the session's clock.
// Lines wait in memory and go to the file as whole lines, one write each time: every
// kFlushInterval, as soon as kFlushBytes wait, and at Stop. A write that fails, or a file that
// is no longer where it was created, stops the recording with Stopped(reason); the session
// goes on as before.
#pragma once

#include "session/console_session.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace torvane {

namespace platform {
class AppendFile;
}

// What starting or stopping a recording came to: empty, or what went wrong, naming the file.
struct RecorderResult {
    QString error;
    bool Ok() const { return error.isEmpty(); }
};

class SessionRecorder : public QObject {
    Q_OBJECT
public:
    // Lines reach the file within this time of the event (plus a turn of the event loop).
    static constexpr std::chrono::milliseconds kFlushInterval{250};
    // Lines waiting in memory that are written at once rather than at the next interval.
    static constexpr std::size_t kFlushBytes = 64 * 1024;

    explicit SessionRecorder(ConsoleSession& session, QObject* parent = nullptr);
    // Stops a recording under way as Stop() does.
    ~SessionRecorder() override;
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // Creates the file at `path` (an existing one is emptied), writes the header line with the
    // wall-clock time now, and records from now on. Fails while recording.
    RecorderResult Start(const QString& path);
    // Writes the lines that wait and closes the file; its sync to the disk runs on a worker
    // thread and reports a failure by SyncFailed. Nothing to do when not recording.
    RecorderResult Stop();

    bool Recording() const;
    // The file of the recording under way, or of the last one.
    QString Path() const { return path_; }
    // Bytes in the file, header included; lines still waiting in memory are not counted.
    std::uint64_t BytesWritten() const { return bytesWritten_; }

signals:
    // The recording stopped by itself: a write failed (a full disk, say) or the file or its
    // folder was removed. `reason` names the file and what happened.
    void Stopped(const QString& reason);
    // The last sync of a recording stopped on purpose failed; `reason` names the file.
    void SyncFailed(const QString& reason);

private:
    void OnChunk(const ReceivedChunk& chunk);
    void OnSent(const SentMessage& message);
    void OnFlushTimer();
    std::int64_t MicrosSinceStart(TrafficTime time) const;
    const std::string& SenderText(const QHostAddress& address);
    // Writes the waiting lines; a failed write stops the recording.
    void Flush();
    // Ends the recording that failed with `reason` and tells whoever listens.
    void Fail(const QString& reason);
    void Detach();

    ConsoleSession& session_;
    std::unique_ptr<platform::AppendFile> file_;
    QString path_;
    QTimer flushTimer_;
    QMetaObject::Connection chunkConnection_;
    QMetaObject::Connection sentConnection_;
    TrafficTime start_{};
    std::string lines_; // waiting for the next write
    std::uint64_t bytesWritten_ = 0;
    // The last datagram sender's address and its text, so that a stream from one robot
    // converts the address once.
    QHostAddress sender_;
    QString senderScope_;
    std::string senderText_;
};

} // namespace torvane
