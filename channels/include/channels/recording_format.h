// The recording file: a header line with the format's version and the wall-clock start, then
// one text line per chunk received or message sent, with its time, direction, link, the
// sender of a datagram, and its bytes escaped so that every byte value reads back exactly.
// The format is described in docs/recording.md. Writing appends to a string; reading parses a
// buffer in place, line by line, and reports what is wrong as data.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvane {

inline constexpr std::string_view kRecordingMagic = "torvane-recording";
inline constexpr int kRecordingVersion = 1;

// Wall-clock time to the microsecond, UTC.
using RecordingWallTime = std::chrono::sys_time<std::chrono::microseconds>;

struct RecordingHeader {
    int version = kRecordingVersion;
    RecordingWallTime start{}; // when the recording began
    bool operator==(const RecordingHeader&) const = default;
};

enum class RecordDirection { Received, Sent };
enum class RecordLink { Serial, Udp };

// Both links, each at its index (RecordLinkIndex), for what is kept per link.
inline constexpr std::array kRecordLinks = {RecordLink::Serial, RecordLink::Udp};
constexpr std::size_t RecordLinkIndex(RecordLink link) {
    return link == RecordLink::Serial ? 0 : 1;
}

// One record line. Its views point into the text read (the sender) and the caller's byte
// buffer (the bytes), or, for writing, into whatever the caller holds.
struct RecordView {
    std::int64_t timeMicros = 0; // since the start of the recording; never negative
    RecordDirection direction = RecordDirection::Received;
    RecordLink link = RecordLink::Serial;
    bool ignored = false; // a received datagram the sender check kept from the decoder
    // Received datagrams only: the sender's address as text (IPv6 without brackets, with its
    // zone if any) and port; an empty address means none was known.
    std::string_view senderAddress;
    std::uint16_t senderPort = 0;
    std::string_view bytes;
};

// --- Writing: each call appends one whole line, its LF included -------------------------

void AppendHeaderLine(std::string& out, const RecordingHeader& header);
// `record.senderAddress` must be a valid IPv4 or IPv6 address text, or empty; a sender on a
// serial or sent record is not written.
void AppendRecordLine(std::string& out, const RecordView& record);
// The bytes as a record line holds them: printable ASCII as is, a backslash as "\\", TAB,
// LF and CR as "\t", "\n" and "\r", every other byte as "\xHH".
void AppendEscapedBytes(std::string& out, std::string_view bytes);

// --- Reading ------------------------------------------------------------------------------

struct RecordingReadError {
    std::size_t lineNumber = 0; // the header is line 1
    std::string what;
    bool operator==(const RecordingReadError&) const = default;
};

// One line without its LF. Each returns what is wrong with the line, or nullopt when it was
// read; on success a record's bytes are decoded into `bytes` (its old contents replaced, its
// capacity reused) and `record.bytes` views them.
std::optional<std::string> ParseHeaderLine(std::string_view line, RecordingHeader& header);
std::optional<std::string> ParseRecordLine(std::string_view line, RecordView& record,
                                           std::string& bytes);

// A last line without its LF, as a recording cut short by a crash or a kill leaves it: an
// error (Report), or left out silently (Ignore), so a cut file reads up to its last whole line.
enum class CutLastLine { Report, Ignore };

enum class ReadStep { Record, Error, End };

// Reads a recording held in memory, one record per Next(). The text is not copied and must
// outlive the reader. A wrong header is reported by the first Next() and ends the reading; a
// wrong record line is reported by the Next() that reaches it, and the following Next() goes
// on with the line after it.
class RecordingReader {
public:
    explicit RecordingReader(std::string_view text, CutLastLine cutLastLine = CutLastLine::Report);

    // The header; nullopt when it could not be read.
    const std::optional<RecordingHeader>& Header() const { return header_; }

    // Reads the next record into `record`, its bytes decoded into `bytes`.
    ReadStep Next(RecordView& record, std::string& bytes);

    // What the last Next() that returned Error found.
    const RecordingReadError& Error() const { return error_; }
    // The number of the line the last Next() read; 1, the header's, before any record line.
    std::size_t LineNumber() const { return lineNumber_; }
    // True once the reading met a last line without its LF, reported or ignored.
    bool LastLineCut() const { return lastLineCut_; }

private:
    std::string_view rest_; // the text after the lines read so far
    CutLastLine cutLastLine_;
    std::optional<RecordingHeader> header_;
    RecordingReadError error_;
    bool headerErrorPending_ = false;
    bool lastLineCut_ = false;
    std::size_t lineNumber_ = 1;
};

} // namespace torvane
