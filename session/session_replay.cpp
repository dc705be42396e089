#include "session/session_replay.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace torvane {
namespace {

using std::chrono::microseconds;

// Session times of a replay count from here, well clear of the clock's zero.
constexpr TrafficTime kReplayEpoch = TrafficTime{} + std::chrono::hours(1);

std::string_view LastWholeLine(std::string_view text) {
    const std::size_t end = text.rfind('\n');
    if (end == std::string_view::npos)
        return {};
    const std::size_t begin = text.rfind('\n', end == 0 ? 0 : end - 1);
    return begin == std::string_view::npos || end == 0 ? text.substr(0, end)
                                                       : text.substr(begin + 1, end - begin - 1);
}

// The last record's time: the recording's length. A last line that cannot be read gives 0;
// the replay reports it when it gets there.
microseconds LengthOf(std::string_view text) {
    const std::string_view line = LastWholeLine(text);
    RecordView record;
    std::string bytes;
    if (line.starts_with(kRecordingMagic) || ParseRecordLine(line, record, bytes))
        return microseconds{0};
    return microseconds{record.timeMicros};
}

} // namespace

SessionReplay::SessionReplay(QObject* parent)
    : QObject(parent), session_(std::make_unique<ConsoleSession>()), clock_(&TrafficClock::now) {
    session_->SetClock([this] { return SessionTime(position_); });
    timer_.setSingleShot(true);
    timer_.callOnTimeout(this, &SessionReplay::ProcessDue);
}

SessionReplay::~SessionReplay() = default;

TrafficTime SessionReplay::SessionTime(microseconds sinceStart) {
    return kReplayEpoch + sinceStart;
}

std::optional<ReplayError> SessionReplay::Open(const QString& path) {
    path_ = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReplayError{0, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString())};
    // Read straight into the text the reader parses in place: one copy of a large file.
    std::string text(static_cast<std::size_t>(file.size()), '\0');
    const qint64 read = file.read(text.data(), file.size());
    if (read < 0)
        return ReplayError{0, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString())};
    text.resize(static_cast<std::size_t>(read));
    return OpenText(std::move(text));
}

std::optional<ReplayError> SessionReplay::OpenText(std::string text) {
    text_ = std::move(text);
    // A recording cut by a crash or a kill replays up to its last whole line.
    reader_ = std::make_unique<RecordingReader>(text_, CutLastLine::Ignore);
    if (!reader_->Header()) {
        reader_->Next(record_, bytes_);
        const RecordingReadError& error = reader_->Error();
        const std::optional<ReplayError> result =
            ReplayError{error.lineNumber, QString::fromStdString(error.what)};
        reader_.reset();
        return result;
    }
    length_ = LengthOf(text_);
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
    session_->NoteLinksOpened(SessionTime(position_));
    // Decoding starts at the first channel letter of the recording.
    session_->DropFramesUnderWay();
    startedAt_ = clock_();
    timer_.start(0);
    return true;
}

void SessionReplay::Stop() {
    if (running_)
        Finish(std::nullopt);
}

void SessionReplay::Finish(std::optional<ReplayError> error) {
    running_ = false;
    timer_.stop();
    emit Finished(error);
}

// The time into the recording up to which records are due now.
microseconds SessionReplay::DueUpTo() const {
    if (pace_.asFastAsPossible)
        return microseconds::max();
    const double elapsed = std::chrono::duration<double, std::micro>(clock_() - startedAt_).count();
    const double due = std::max(0.0, elapsed * pace_.factor);
    if (due >= static_cast<double>(std::numeric_limits<microseconds::rep>::max() / 2))
        return microseconds::max();
    return microseconds{static_cast<microseconds::rep>(due)};
}

void SessionReplay::ProcessDue() {
    if (!running_)
        return;
    const microseconds due = DueUpTo();
    const TrafficTime batchEnd = clock_() + kBatchTime;
    for (std::size_t handled = 0; handled < kBatchRecords && clock_() < batchEnd; ++handled) {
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
            ScheduleNext();
            return;
        }
        recordWaiting_ = false;
        ++recordsRead_;
        position_ = std::max(position_, microseconds{record_.timeMicros});
        Handle(record_);
        if (!running_) // a listener stopped the replay
            return;
    }
    timer_.start(0); // more may be due: on the next turn of the event loop
}

// Sleeps until the record waiting is due by the clock, or kLongestWait.
void SessionReplay::ScheduleNext() {
    const double ahead = static_cast<double>(record_.timeMicros - position_.count()) / pace_.factor;
    const auto wait = std::chrono::milliseconds{static_cast<std::int64_t>(
        std::min(std::ceil(ahead / 1000.0), static_cast<double>(kLongestWait.count())))};
    timer_.start(std::max(wait, std::chrono::milliseconds{1}));
}

void SessionReplay::Handle(const RecordView& record) {
    const Link link = record.link == RecordLink::Serial ? Link::Serial : Link::Udp;
    const QByteArray bytes(record.bytes.data(), static_cast<qsizetype>(record.bytes.size()));
    const TrafficTime time = SessionTime(microseconds{record.timeMicros});
    if (record.direction == RecordDirection::Sent) {
        emit Sent(SentMessage{link, bytes, time});
        return;
    }
    if (link == Link::Serial) {
        session_->Ingest(link, bytes, time);
        return;
    }
    if (record.senderAddress != senderText_ || record.senderPort != sender_.port) {
        senderText_.assign(record.senderAddress);
        sender_.address = senderText_.empty() ? QHostAddress()
                                              : QHostAddress(QString::fromStdString(senderText_));
        sender_.port = record.senderPort;
    }
    session_->Ingest(link, bytes, time, sender_,
                     record.ignored ? SenderVerdict::Ignored : SenderVerdict::Accepted);
}

} // namespace torvane
