/*
 * Turns a block source into a series of parsed recording lines. The constructor already reads and
 * parses the header line, so a bad header is known before the first record is asked for. Each
 * later call of Next takes one line through TakeLine, which refills a shared buffer from the
 * source, and hands it to the record parser. Failures are described in error_, and finished_ makes
 * later calls answer End.
 */
#include "channels/recording_stream.h"

#include <algorithm>
#include <utility>

namespace torvane {
namespace {

constexpr std::string_view kReadFailed = "cannot read the file";
constexpr std::string_view kTooLong = "line longer than 16 MiB";

} // namespace

// A header cut off by the end of the file is an error whatever cutLastLine says. A block size of 0
// becomes 1, because a read of 0 bytes would look like the end of the source.
RecordingStreamReader::RecordingStreamReader(RecordingSource source, CutLastLine cutLastLine,
                                             std::size_t blockBytes)
    : source_(std::move(source)), cutLastLine_(cutLastLine),
      blockBytes_(blockBytes == 0 ? 1 : blockBytes), headerErrorPending_(true) {
    error_.lineNumber = 1;
    switch (TakeLine()) {
    case Line::Failed:
        error_.what = kReadFailed;
        break;
    case Line::TooLong:
        error_.what = kTooLong;
        break;
    case Line::End:
        error_.what = "empty file";
        break;
    case Line::Cut:
        error_.what = "incomplete header line";
        lastLineCut_ = true;
        break;
    case Line::Whole: {
        RecordingHeader header;
        if (auto what = ParseHeaderLine(line_, header)) {
            error_.what = std::move(*what);
        } else {
            header_ = header;
            headerErrorPending_ = false;
        }
        break;
    }
    }
    if (headerErrorPending_)
        finished_ = true;
}

RecordingStreamReader::Line RecordingStreamReader::TakeLine() {
    std::size_t searchFrom = taken_;
    for (;;) {
        const std::size_t end = buffer_.find('\n', searchFrom);
        if (end != std::string::npos) {
            // line_ points into buffer_, so it holds only until the next TakeLine, which may erase
            // or move those bytes.
            line_ = std::string_view(buffer_).substr(taken_, end - taken_);
            taken_ = end + 1;
            return Line::Whole;
        }
        // Comes after the search, so whole lines still in the buffer are handed out before the end
        // is reported.
        if (sourceEnded_) {
            const bool rest = taken_ < buffer_.size();
            line_ = std::string_view(buffer_).substr(taken_);
            taken_ = buffer_.size();
            return rest ? Line::Cut : Line::End;
        }
        if (buffer_.size() - taken_ > kLongestLine)
            return Line::TooLong;
        // Keep the part of a line not yet whole at the front, then read a block behind it.
        buffer_.erase(0, taken_);
        taken_ = 0;
        // The kept tail holds no newline, so the search resumes at the new bytes: a tail of 5
        // bytes gives searchFrom 5.
        searchFrom = buffer_.size();
        buffer_.resize(searchFrom + blockBytes_);
        const std::ptrdiff_t read = source_(buffer_.data() + searchFrom, blockBytes_);
        if (read < 0) {
            buffer_.resize(searchFrom);
            return Line::Failed;
        }
        const auto got = std::min(static_cast<std::size_t>(read), blockBytes_);
        buffer_.resize(searchFrom + got);
        sourceEnded_ = got == 0;
    }
}

ReadStep RecordingStreamReader::Next(RecordView& record, std::string& bytes) {
    // A header error is reported once; after that finished_ yields End.
    if (headerErrorPending_) {
        headerErrorPending_ = false;
        return ReadStep::Error;
    }
    if (finished_)
        return ReadStep::End;
    const Line line = TakeLine();
    switch (line) {
    case Line::End:
        finished_ = true;
        return ReadStep::End;
    case Line::Failed:
    case Line::TooLong:
        finished_ = true;
        error_ = {lineNumber_ + 1, std::string(line == Line::Failed ? kReadFailed : kTooLong)};
        return ReadStep::Error;
    case Line::Cut:
        finished_ = true;
        lastLineCut_ = true;
        if (cutLastLine_ == CutLastLine::Ignore)
            return ReadStep::End;
        error_ = {++lineNumber_, "incomplete last line"};
        return ReadStep::Error;
    case Line::Whole:
        break;
    }
    ++lineNumber_;
    // A line that fails to parse leaves finished_ unset, so the caller may call Next again and go
    // on with the following line.
    if (auto what = ParseRecordLine(line_, record, bytes)) {
        error_ = {lineNumber_, std::move(*what)};
        return ReadStep::Error;
    }
    return ReadStep::Record;
}

} // namespace torvane
