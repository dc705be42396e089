// Reads a recording from a source of bytes (a file) a block at a time, so that memory holds one
// block and the longest line, whatever the file's size. Records, errors and their line numbers
// are those RecordingReader gives for the same text held in memory, but for a line longer than
// any the recorder writes (kLongestLine), which ends the reading as an error instead of being
// held whole.
#pragma once

#include "channels/recording_format.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace torvane {

// Fills up to `size` bytes at `data`; returns how many, 0 at the end, or a negative number when
// the source cannot be read (as QIODevice::read and ::read do).
using RecordingSource = std::function<std::ptrdiff_t(char* data, std::size_t size)>;

class RecordingStreamReader {
public:
    static constexpr std::size_t kDefaultBlockBytes = 256 * 1024;
    // Far above the longest line a recorder writes (a 64 KiB datagram, every byte escaped).
    static constexpr std::size_t kLongestLine = 16 * 1024 * 1024;

    explicit RecordingStreamReader(RecordingSource source,
                                   CutLastLine cutLastLine = CutLastLine::Report,
                                   std::size_t blockBytes = kDefaultBlockBytes);

    // The header; nullopt when it could not be read. Reading it takes the first block.
    const std::optional<RecordingHeader>& Header() const { return header_; }

    // As RecordingReader::Next; the record's views hold until the next call. A source that
    // fails is reported as an error that ends the reading ("cannot read the file").
    ReadStep Next(RecordView& record, std::string& bytes);

    const RecordingReadError& Error() const { return error_; }
    std::size_t LineNumber() const { return lineNumber_; }
    bool LastLineCut() const { return lastLineCut_; }

private:
    enum class Line { Whole, Cut, End, Failed, TooLong };
    // The next line without its LF, in `line_`; reads blocks until it is whole or the source ends.
    Line TakeLine();

    RecordingSource source_;
    CutLastLine cutLastLine_;
    std::size_t blockBytes_;
    std::string buffer_;    // bytes read and not yet taken as lines
    std::size_t taken_ = 0; // how much of `buffer_` the lines taken so far used
    std::string_view line_; // the line taken last, in `buffer_`
    bool sourceEnded_ = false;
    bool finished_ = false;
    std::optional<RecordingHeader> header_;
    RecordingReadError error_;
    bool headerErrorPending_ = false;
    bool lastLineCut_ = false;
    std::size_t lineNumber_ = 1;
};

} // namespace torvane
