// Plays a recording (docs/recording.md) back through a traffic pipeline of its own, with no
// links: the recorded received chunks go through its Ingest at their recorded times, at the
// pace asked for; datagrams the live sender check ignored stay ignored; sent messages are
// reported by its MessageSent, as live ones are, and never sent anywhere. The recording is read
// as it plays, a slice at a time, so memory holds a slice and the longest line whatever the
// file's size, and a file still being written replays up to its last whole line when the
// replay gets there. The pipeline's spans (ChunksReceived, FramesDecoded) bring what a turn
// handled, kSpanRecords records at a time and the rest at its end. Errors are values.
#pragma once

#include "channels/recording_format.h"
#include "channels/recording_stream.h"
#include "session/traffic_pipeline.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace torvane {

// How fast a replay runs: a factor of the recorded pace (1: as recorded), or as fast as the
// console can take it, in batches, one per turn of the event loop.
struct ReplayPace {
    double factor = 1.0; // > 0; unused when asFastAsPossible
    bool asFastAsPossible = false;
    bool operator==(const ReplayPace&) const = default;
};

// What is wrong with a recording: the line (the header is line 1; 0 when the file could not be
// read at all) and the reason.
struct ReplayError {
    std::size_t lineNumber = 0;
    QString what;
    bool operator==(const ReplayError&) const = default;
};

class SessionReplay : public QObject {
    Q_OBJECT
public:
    // What one turn of the event loop handles at most, so the window stays responsive: this
    // many records, or records for this long by the replay's clock, whichever comes first.
    static constexpr std::size_t kBatchRecords = 16384;
    static constexpr std::chrono::milliseconds kBatchTime{10};
    static constexpr std::size_t kClockCheckRecords = 32;
    // The records whose chunks and frames the pipeline's spans bring at most: few enough that
    // what a span holds is still in the cache when its listeners read it.
    static constexpr std::size_t kSpanRecords = 1024;
    static constexpr std::size_t kClockCheckBytes = 1024;
    // The longest a paced replay sleeps before it looks at its clock again.
    static constexpr std::chrono::milliseconds kLongestWait{50};
    // How much of the recording one read takes.
    static constexpr std::size_t kSliceBytes = RecordingStreamReader::kDefaultBlockBytes;

    explicit SessionReplay(QObject* parent = nullptr);
    ~SessionReplay() override;
    SessionReplay(const SessionReplay&) = delete;
    SessionReplay& operator=(const SessionReplay&) = delete;

    // Opens the recording at `path`, reads its header and its last line's time (Length);
    // nothing is replayed yet. The rest is read as the replay goes, `sliceBytes` at a time.
    std::optional<ReplayError> Open(const QString& path, std::size_t sliceBytes = kSliceBytes);
    // The same for a recording held in `text`.
    std::optional<ReplayError> OpenText(std::string text, std::size_t sliceBytes = kSliceBytes);

    // The clock that paces the replay (steady time); tests pass their own.
    void SetClock(std::function<TrafficTime()> clock);
    // Takes effect at once, from where the replay is: a change of pace never skips a record
    // nor goes back.
    void SetPace(ReplayPace pace);
    ReplayPace Pace() const { return pace_; }
    // A paused replay handles no more records until it is resumed, where it stopped.
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    // Moves on to `target` time into the recording: every record before it is handled at once,
    // in batches as at full speed, and the replay goes on from there at its pace (or stays
    // paused there). A target behind the position reached changes nothing: a recording is
    // read forward only, so going back means replaying it anew.
    void SeekForward(std::chrono::microseconds target);

    // Starts at the first record of the recording opened; a replay runs once, so false when
    // nothing was opened or it ran already.
    bool Start();
    // Ends the replay where it is; Finished follows with no error.
    void Stop();
    // Handles the records that are due now, at most one batch; runs on the replay's timer,
    // and tests with their own clock call it to move on at once.
    void ProcessDue();

    bool Running() const { return running_; }
    // The pipeline the recording goes through: its decoders, counters and health are the
    // recording's. Its clock reads the replay's position.
    TrafficPipeline& Traffic() { return pipeline_; }
    const TrafficPipeline& Traffic() const { return pipeline_; }
    // Time into the recording reached, and the recording's length: its last record's time, as
    // found when it was opened, or later, the latest record read, when the file grew since.
    std::chrono::microseconds Position() const { return position_; }
    std::chrono::microseconds Length() const { return length_; }
    // Records read so far.
    std::uint64_t RecordsRead() const { return recordsRead_; }
    QString Path() const { return path_; }
    // When the recording began, by the wall clock of its header.
    RecordingWallTime RecordingStart() const { return recordingStart_; }

    // Where a record's time puts it on the session's clock.
    static TrafficTime SessionTime(std::chrono::microseconds sinceStart);

signals:
    // The replay reached its end, was stopped, or met a wrong line (`error`), where it ends.
    void Finished(const std::optional<torvane::ReplayError>& error);

private:
    void ScheduleNext(std::chrono::microseconds due);
    // Sets the anchor to where the replay is now by the clock.
    void Reanchor();
    void Finish(std::optional<ReplayError> error);
    std::chrono::microseconds DueUpTo() const;
    void Handle(const RecordView& record);
    std::optional<ReplayError> OpenReader(RecordingSource source, std::size_t sliceBytes);

    TrafficPipeline pipeline_;
    std::function<TrafficTime()> clock_;
    ReplayPace pace_;
    QString path_;
    QFile file_;
    std::string text_;
    std::unique_ptr<RecordingStreamReader> reader_;
    RecordView record_; // read last; its bytes are in bytes_
    std::string bytes_;
    bool recordWaiting_ = false; // record_ is read and not yet due
    bool started_ = false;
    // The last datagram sender's text and address, converted once for a stream from one robot.
    std::string senderText_;
    UdpSender sender_;
    const UdpSender noSender_; // serial chunks'
    QTimer timer_;
    // Where the replay's clock and the recording met last: at the start, and at every change of
    // pace, pause or seek. Records are due up to this position plus the time since, times the
    // pace.
    TrafficTime anchorClock_{};
    std::chrono::microseconds anchorPosition_{0};
    bool paused_ = false;
    std::chrono::microseconds position_{0};
    std::chrono::microseconds length_{0};
    RecordingWallTime recordingStart_{};
    std::uint64_t recordsRead_ = 0;
    bool running_ = false;
};

} // namespace torvane
