#include "session/session_replay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace torvane {
namespace {

using std::chrono::microseconds;

// Session times of a replay count from here, well clear of the clock's zero.
constexpr TrafficTime kReplayEpoch = TrafficTime{} + std::chrono::hours(1);

// How much of a file's end is read first for its last line, and the most read for it.
constexpr qint64 kFirstTailBytes = 64 * 1024;
constexpr qint64 kLongestTailBytes = 16 * 1024 * 1024;

// The time of the last whole line of `tail`, the end of a recording's text; `fromStart` when
// the text begins there. Nothing when no whole line begins in it. A last line that cannot be
// read, or the header alone, gives 0: the replay reports a wrong line when it gets there.
std::optional<microseconds> LastRecordTime(std::string_view tail, bool fromStart) {
    const std::size_t end = tail.rfind('\n');
    if (end == std::string_view::npos)
        return fromStart ? std::optional(microseconds{0}) : std::nullopt;
    const std::size_t before = end == 0 ? std::string_view::npos : tail.rfind('\n', end - 1);
    if (before == std::string_view::npos && !fromStart)
        return std::nullopt;
    const std::size_t begin = before == std::string_view::npos ? 0 : before + 1;
    const std::string_view line = tail.substr(begin, end - begin);
    RecordView record;
    std::string bytes;
    if (line.starts_with(kRecordingMagic) || ParseRecordLine(line, record, bytes))
        return microseconds{0};
    return microseconds{record.timeMicros};
}

// The recording's length from the end of the file, read backwards until its last line is
// whole; the file is left at its start.
microseconds LengthOf(QFile& file) {
    const qint64 size = file.size();
    std::optional<microseconds> length;
    for (qint64 want = kFirstTailBytes; !length && want <= kLongestTailBytes; want *= 4) {
        const qint64 from = std::max<qint64>(0, size - want);
        std::string tail(static_cast<std::size_t>(size - from), '\0');
        if (!file.seek(from))
            break;
        const qint64 read = file.read(tail.data(), static_cast<qint64>(tail.size()));
        if (read < 0)
            break;
        tail.resize(static_cast<std::size_t>(read));
        length = LastRecordTime(tail, from == 0);
        if (from == 0)
            break;
    }
    file.seek(0);
    return length.value_or(microseconds{0});
}

} // namespace

SessionReplay::SessionReplay(QObject* parent) : QObject(parent), clock_(&TrafficClock::now) {
    pipeline_.SetClock([this] { return SessionTime(position_); });
    timer_.setSingleShot(true);
    timer_.callOnTimeout(this, &SessionReplay::ProcessDue);
}

SessionReplay::~SessionReplay() = default;

TrafficTime SessionReplay::SessionTime(microseconds sinceStart) {
    return kReplayEpoch + sinceStart;
}

std::optional<ReplayError> SessionReplay::Open(const QString& path, std::size_t sliceBytes) {
    path_ = path;
    file_.close();
    file_.setFileName(path);
    // Slices are large: Qt's own buffer would only copy them once more.
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return ReplayError{0, QStringLiteral("Cannot read %1: %2").arg(path, file_.errorString())};
    length_ = LengthOf(file_);
    return OpenReader(
        [this](char* data, std::size_t size) {
            return static_cast<std::ptrdiff_t>(file_.read(data, static_cast<qint64>(size)));
        },
        sliceBytes);
}

std::optional<ReplayError> SessionReplay::OpenText(std::string text, std::size_t sliceBytes) {
    text_ = std::move(text);
    length_ = LastRecordTime(text_, true).value_or(microseconds{0});
    return OpenReader(
        [this, at = std::size_t{0}](char* data, std::size_t size) mutable {
            const std::size_t count = std::min(size, text_.size() - at);
            std::copy_n(text_.data() + at, count, data);
            at += count;
            return static_cast<std::ptrdiff_t>(count);
        },
        sliceBytes);
}

std::optional<ReplayError> SessionReplay::OpenReader(RecordingSource source,
                                                     std::size_t sliceBytes) {
    // A recording cut by a crash or a kill, or still being written, replays up to its last
    // whole line.
    reader_ =
        std::make_unique<RecordingStreamReader>(std::move(source), CutLastLine::Ignore, sliceBytes);
    if (!reader_->Header()) {
        const RecordingReadError& error = reader_->Error();
        const ReplayError result{error.lineNumber, QString::fromStdString(error.what)};
        reader_.reset();
        return result;
    }
    recordingStart_ = reader_->Header()->start;
    return std::nullopt;
}

void SessionReplay::SetClock(std::function<TrafficTime()> clock) {
    clock_ = clock ? std::move(clock) : std::function<TrafficTime()>(&TrafficClock::now);
}

bool SessionReplay::Start() {
    if (!reader_ || started_)
        return false;
    started_ = true;
    running_ = true;
    position_ = microseconds{0};
    // The recording's links read as opened at its start, as live links would.
    pipeline_.LinkOpened(Link::Serial, SessionTime(position_));
    pipeline_.LinkOpened(Link::Udp, SessionTime(position_));
    // Decoding starts at the first channel letter of the recording.
    pipeline_.DropFramesUnderWay();
    anchorClock_ = clock_();
    anchorPosition_ = microseconds{0};
    if (!paused_)
        timer_.start(0);
    return true;
}

void SessionReplay::Stop() {
    if (running_)
        Finish(std::nullopt);
}

void SessionReplay::Finish(std::optional<ReplayError> error) {
    pipeline_.ReportHeld(); // everything replayed is shown before the end
    running_ = false;
    timer_.stop();
    emit Finished(error);
}

void SessionReplay::SetPace(ReplayPace pace) {
    if (pace == pace_)
        return;
    Reanchor();
    pace_ = pace;
    if (running_ && !paused_)
        timer_.start(0);
}

void SessionReplay::SetPaused(bool paused) {
    if (paused == paused_)
        return;
    Reanchor();
    paused_ = paused;
    if (paused_)
        timer_.stop();
    else if (running_)
        timer_.start(0);
}

void SessionReplay::SeekForward(microseconds target) {
    if (target <= position_)
        return;
    anchorPosition_ = target;
    anchorClock_ = clock_();
    if (running_)
        timer_.start(0);
}

// A replay that runs as fast as it can is where its last record was.
void SessionReplay::Reanchor() {
    const microseconds due = DueUpTo();
    anchorPosition_ = due == microseconds::max() ? position_ : std::max(position_, due);
    anchorClock_ = clock_();
}

// The time into the recording up to which records are due now.
microseconds SessionReplay::DueUpTo() const {
    if (paused_)
        return anchorPosition_;
    if (pace_.asFastAsPossible)
        return microseconds::max();
    const double elapsed =
        std::chrono::duration<double, std::micro>(clock_() - anchorClock_).count();
    const double due =
        static_cast<double>(anchorPosition_.count()) + std::max(0.0, elapsed * pace_.factor);
    if (due >= static_cast<double>(std::numeric_limits<microseconds::rep>::max() / 2))
        return microseconds::max();
    return microseconds{static_cast<microseconds::rep>(due)};
}

void SessionReplay::ProcessDue() {
    if (!running_)
        return;
    const microseconds due = DueUpTo();
    const TrafficTime batchEnd = clock_() + kBatchTime;
    // Reading the clock costs as much as handling a small record, so it is read again only
    // once a few small records or one large one have been handled since.
    std::size_t bytesSinceClock = 0;
    std::size_t recordsSinceClock = 0;
    // The batch's chunks and frames reach the span listeners a few records at a time.
    pipeline_.HoldSpans();
    for (std::size_t handled = 0; handled < kBatchRecords; ++handled) {
        if (bytesSinceClock >= kClockCheckBytes || recordsSinceClock >= kClockCheckRecords) {
            if (clock_() >= batchEnd)
                break;
            bytesSinceClock = 0;
            recordsSinceClock = 0;
        }
        if (!recordWaiting_) {
            switch (reader_->Next(record_, bytes_)) {
            case ReadStep::Record:
                recordWaiting_ = true;
                break;
            case ReadStep::Error:
                Finish(ReplayError{reader_->Error().lineNumber,
                                   QString::fromStdString(reader_->Error().what)});
                return;
            case ReadStep::End:
                position_ = std::max(position_, length_);
                Finish(std::nullopt);
                return;
            }
        }
        if (microseconds{record_.timeMicros} > due) {
            position_ = std::max(position_, std::min(due, length_));
            pipeline_.ReportHeld();
            if (running_ && !paused_) // unless a listener stopped the replay
                ScheduleNext(due);
            return;
        }
        recordWaiting_ = false;
        ++recordsRead_;
        position_ = std::max(position_, microseconds{record_.timeMicros});
        length_ = std::max(length_, position_); // the file grew since it was opened
        Handle(record_);
        if (!running_) { // a listener of a sent message stopped the replay
            pipeline_.ReportHeld();
            return;
        }
        bytesSinceClock += record_.bytes.size();
        ++recordsSinceClock;
        if ((handled + 1) % kSpanRecords == 0) {
            pipeline_.ReportHeld();
            if (!running_) // a listener stopped the replay
                return;
            pipeline_.HoldSpans();
        }
    }
    pipeline_.ReportHeld();
    if (running_)        // unless a listener stopped the replay
        timer_.start(0); // more may be due: on the next turn of the event loop
}

// Sleeps until the record waiting is due by the clock, or kLongestWait.
void SessionReplay::ScheduleNext(microseconds due) {
    const double ahead = static_cast<double>(record_.timeMicros - due.count()) / pace_.factor;
    const auto wait = std::chrono::milliseconds{static_cast<std::int64_t>(
        std::min(std::ceil(ahead / 1000.0), static_cast<double>(kLongestWait.count())))};
    timer_.start(std::max(wait, std::chrono::milliseconds{1}));
}

// A received record's bytes are copied only for listeners that keep them.
void SessionReplay::Handle(const RecordView& record) {
    const Link link = record.link == RecordLink::Serial ? Link::Serial : Link::Udp;
    const TrafficTime time = SessionTime(microseconds{record.timeMicros});
    if (record.direction == RecordDirection::Sent) {
        pipeline_.NoteSent(
            link, QByteArray(record.bytes.data(), static_cast<qsizetype>(record.bytes.size())),
            time);
        return;
    }
    if (link == Link::Serial) {
        pipeline_.IngestView(link, record.bytes, time, noSender_);
        return;
    }
    if (record.senderAddress != senderText_ || record.senderPort != sender_.port) {
        senderText_.assign(record.senderAddress);
        sender_.address = senderText_.empty() ? QHostAddress()
                                              : QHostAddress(QString::fromStdString(senderText_));
        sender_.port = record.senderPort;
    }
    pipeline_.IngestView(link, record.bytes, time, sender_, record.ignored);
}

} // namespace torvane

#include "session/moc_session_replay.cpp"
