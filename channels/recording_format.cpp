// The recording format: writers that append whole lines, and a reader that parses each line
// where it lies, decoding only the bytes into the caller's buffer.
#include "channels/recording_format.h"

#include "channels/conversions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <system_error>

namespace torvane {
namespace {

// These words are both written and parsed here, so changing one makes existing recordings
// unreadable. udp-ignored carries two things in one word, the link and the ignored flag.
constexpr std::string_view kReceived = "rx";
constexpr std::string_view kSent = "tx";
constexpr std::string_view kSerial = "serial";
constexpr std::string_view kUdp = "udp";
constexpr std::string_view kUdpIgnored = "udp-ignored";
constexpr std::string_view kNoSender = "-";
constexpr std::string_view kStartKey = "start=";
// Quoted text in an error message is cut after this many bytes.
constexpr std::size_t kQuoteLimit = 40;

bool Printable(unsigned char c) {
    return c >= 0x20 && c <= 0x7E;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// How each byte is written: 0 as itself, otherwise the letter after its backslash.
constexpr std::array<char, 256> kEscapes = [] {
    std::array<char, 256> escapes{};
    for (std::size_t c = 0; c < escapes.size(); ++c)
        escapes[c] = c >= 0x20 && c <= 0x7E ? '\0' : 'x';
    // Set after the loop, which marks tab, newline and return as 'x' and the backslash as needing
    // nothing. A backslash left as itself would read back as the start of an escape.
    escapes['\\'] = '\\';
    escapes['\t'] = 't';
    escapes['\n'] = 'n';
    escapes['\r'] = 'r';
    return escapes;
}();

template <class Number> void AppendNumber(std::string& out, Number value) {
    // Enough for any 64-bit integer, at most 20 characters with its sign, so to_chars cannot run
    // out of room.
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

// `text` quoted for an error message, escaped as record bytes are, and cut if long.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    // The cut is made before escaping, so it never splits an escape; 40 bytes can grow to 160
    // characters.
    AppendEscapedBytes(quoted, text.substr(0, kQuoteLimit));
    quoted += text.size() > kQuoteLimit ? "...\"" : "\"";
    return quoted;
}

std::string AtColumn(std::string what, std::size_t column) {
    what += " at column ";
    AppendNumber(what, column);
    return what;
}

// A decimal number of exactly `text`'s digits; nullopt for anything else or out of range.
template <class Number> std::optional<Number> Decimal(std::string_view text) {
    // from_chars would take a minus sign, so the first character must be a digit. It also stops
    // quietly at the first other character, as in "12a", which the check of `end` catches. Leading
    // zeros pass: "007" is 7.
    if (text.empty() || !IsDigit(text.front()))
        return std::nullopt;
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Dotted IPv4: four numbers 0 to 255 without leading zeros. In one pass: every datagram read
// from a recording has its sender checked.
bool IsIpv4(std::string_view text) {
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && (at == text.size() || text[at++] != '.'))
            return false;
        const std::size_t begin = at;
        unsigned value = 0;
        // Stops after three digits, so value is at most 999 and cannot overflow. A fourth digit is
        // then found where a dot or the end must be.
        while (at < text.size() && at - begin < 3 && IsDigit(text[at]))
            value = value * 10 + static_cast<unsigned>(text[at++] - '0');
        const std::size_t digits = at - begin;
        if (digits == 0 || value > 255 || (digits > 1 && text[begin] == '0'))
            return false;
    }
    return at == text.size();
}

// Also checks the digits of a \x escape, where the caller asks for exactly two.
bool IsHexGroup(std::string_view text) {
    if (text.empty() || text.size() > 4)
        return false;
    for (const char c : text) {
        if (!IsDigit(c) && !(c >= 'a' && c <= 'f') && !(c >= 'A' && c <= 'F'))
            return false;
    }
    return true;
}

// IPv6 as text: groups of one to four hex digits, at most one "::", a dotted IPv4 address as
// the last two groups if wanted, and a zone after "%" (printable, no blank or bracket).
bool IsIpv6(std::string_view text) {
    // The zone is cut off first, as it may itself hold colons and dots. A "]" in it is refused
    // because ParseSender ends the address at the first "]:".
    if (const std::size_t percent = text.find('%'); percent != std::string_view::npos) {
        const std::string_view zone = text.substr(percent + 1);
        if (zone.empty())
            return false;
        for (const char c : zone) {
            if (!Printable(static_cast<unsigned char>(c)) || c == ' ' || c == ']')
                return false;
        }
        text = text.substr(0, percent);
    }
    bool compressed = false;
    int groups = 0;
    // A leading "::" is taken here, since the loop below expects a group before each colon. "::"
    // alone leaves nothing to read and passes with 0 groups.
    if (text.starts_with("::")) {
        compressed = true;
        text.remove_prefix(2);
    }
    while (!text.empty()) {
        const std::size_t colon = text.find(':');
        const std::string_view group = text.substr(0, colon);
        // A dotted part is taken only as the last one, and stands for 32 bits, hence two groups.
        if (colon == std::string_view::npos && group.find('.') != std::string_view::npos) {
            if (!IsIpv4(group))
                return false;
            groups += 2;
            break;
        }
        if (!IsHexGroup(group))
            return false;
        ++groups;
        if (colon == std::string_view::npos)
            break;
        text.remove_prefix(colon + 1);
        // The group's own colon is gone, so another one here means "::". That may also end the
        // text, unlike a single colon.
        if (text.starts_with(':')) {
            if (compressed)
                return false;
            compressed = true;
            text.remove_prefix(1);
        } else if (text.empty()) {
            return false; // a single colon at the end
        }
    }
    // A "::" stands for at least one group, so at most seven may be written out. Without it, six
    // hex groups and a dotted tail make 6 + 2 = 8.
    return compressed ? groups <= 7 : groups == 8;
}

// "a.b.c.d:port", "[v6]:port" or "-" for none.
bool ParseSender(std::string_view text, RecordView& record) {
    // `record` is changed only when the whole sender is valid. senderAddress then points into
    // `text`, so it lasts only as long as the line.
    if (text == kNoSender) {
        record.senderAddress = {};
        record.senderPort = 0;
        return true;
    }
    std::string_view address;
    std::string_view port;
    if (text.starts_with('[')) {
        const std::size_t close = text.find("]:");
        if (close == std::string_view::npos)
            return false;
        address = text.substr(1, close - 1);
        port = text.substr(close + 2);
        if (!IsIpv6(address))
            return false;
    } else {
        // An unbracketed IPv6 address also gets here, and is refused because IsIpv4 allows no
        // colon.
        const std::size_t colon = text.rfind(':');
        if (colon == std::string_view::npos)
            return false;
        address = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (!IsIpv4(address))
            return false;
    }
    const auto portNumber = Decimal<std::uint16_t>(port);
    // Decimal lets leading zeros through, so "080" is refused here; "0" itself is allowed.
    if (!portNumber || (port.size() > 1 && port.front() == '0'))
        return false;
    record.senderAddress = address;
    record.senderPort = *portNumber;
    return true;
}

// Decodes escaped record bytes into `bytes`; `column` is the 1-based column of the first.
std::optional<std::string> Unescape(std::string_view text, std::size_t column, std::string& bytes) {
    bytes.resize(text.size()); // never longer than its escaped form
    // Writes straight into the resized buffer, which is cut to length at the end. After an error
    // `bytes` holds partly decoded data.
    char* out = bytes.data();
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c != '\\') {
            if (!Printable(static_cast<unsigned char>(c))) {
                std::string what = "unescaped byte 0x";
                what += kHexDigitsUpper[static_cast<unsigned char>(c) >> 4];
                what += kHexDigitsUpper[static_cast<unsigned char>(c) & 0x0F];
                return AtColumn(std::move(what), column + i);
            }
            *out++ = c;
            continue;
        }
        // Without this check a final backslash would make text[i + 1] read past the end.
        if (i + 1 == size)
            return AtColumn("backslash at the end of the line", column + i);
        switch (text[i + 1]) {
        case '\\':
            *out++ = '\\';
            break;
        case 't':
            *out++ = '\t';
            break;
        case 'n':
            *out++ = '\n';
            break;
        case 'r':
            *out++ = '\r';
            break;
        case 'x': {
            // May be shorter than two at the end of the line, hence the size check. Lower-case
            // digits are accepted though AppendEscapedBytes writes upper-case.
            const std::string_view digits = text.substr(i + 2, 2);
            if (digits.size() != 2 || !IsHexGroup(digits))
                return AtColumn("bad escape " + Quoted(text.substr(i, 4)), column + i);
            unsigned value = 0;
            std::from_chars(digits.data(), digits.data() + 2, value, 16);
            *out++ = static_cast<char>(value);
            // Passes the two digits; with the ++i below and the loop's own step, all four
            // characters of "\x41" are behind.
            i += 2;
            break;
        }
        default:
            return AtColumn("bad escape " + Quoted(text.substr(i, 2)), column + i);
        }
        ++i;
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    return std::nullopt;
}

// "YYYY-MM-DDTHH:MM:SS.ffffffZ", a valid date and time of day.
std::optional<RecordingWallTime> ParseWallTime(std::string_view text) {
    constexpr std::string_view kPattern = "0000-00-00T00:00:00.000000Z";
    if (text.size() != kPattern.size())
        return std::nullopt;
    // A '0' in the pattern stands for any digit. Passing this is what allows `field` to
    // dereference Decimal's result: the fields are all digits, six at most, and fit an int.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (kPattern[i] == '0' ? !IsDigit(text[i]) : text[i] != kPattern[i])
            return std::nullopt;
    }
    const auto field = [&](std::size_t at, std::size_t length) {
        return *Decimal<int>(text.substr(at, length));
    };
    using namespace std::chrono;
    const year_month_day date{year{field(0, 4)}, month{static_cast<unsigned>(field(5, 2))},
                              day{static_cast<unsigned>(field(8, 2))}};
    const int hour = field(11, 2);
    const int minute = field(14, 2);
    const int second = field(17, 2);
    // The pattern lets 30 February or 25:00 through; this does not. Second 60 is refused too.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return sys_days{date} + hours{hour} + minutes{minute} + seconds{second} +
           microseconds{field(20, 6)};
}

// The fields of a line, taken one by one up to the next blank.
class Fields {
public:
    explicit Fields(std::string_view line) : line_(line), rest_(line) {}
    bool More() const { return more_; }
    // Fields are short: a plain search beats a call to memchr for each.
    std::string_view Take() {
        const auto blank = std::find(rest_.begin(), rest_.end(), ' ');
        const std::string_view field(rest_.begin(), blank);
        // Only a field that reaches the end of the line clears more_. After a trailing blank
        // More() stays true and the next field is empty, as it is between two blanks.
        if (blank == rest_.end()) {
            rest_ = {};
            more_ = false;
        } else {
            rest_.remove_prefix(field.size() + 1);
        }
        return field;
    }
    std::string_view Rest() const { return rest_; }
    // 1-based, for messages: in "12 rx serial abc" the rest is 3 of 16 characters, so the column
    // is 16 - 3 + 1 = 14.
    std::size_t RestColumn() const { return line_.size() - rest_.size() + 1; }

private:
    std::string_view line_;
    std::string_view rest_;
    bool more_ = true;
};

} // namespace

void AppendEscapedBytes(std::string& out, std::string_view bytes) {
    // Copies unescaped stretches whole: `run` marks where the pending one begins. For "ab", a
    // newline and "cd" it appends ab, then a backslash and n, and cd after the loop.
    const char* run = bytes.data();
    const char* const end = run + bytes.size();
    for (const char* at = run; at != end; ++at) {
        const char escape = kEscapes[static_cast<unsigned char>(*at)];
        if (escape == '\0')
            continue;
        out.append(run, at);
        if (escape == 'x') {
            const auto byte = static_cast<unsigned char>(*at);
            const char text[4] = {'\\', 'x', kHexDigitsUpper[byte >> 4],
                                  kHexDigitsUpper[byte & 0x0F]};
            out.append(text, sizeof text);
        } else {
            const char text[2] = {'\\', escape};
            out.append(text, sizeof text);
        }
        run = at + 1;
    }
    out.append(run, end);
}

void AppendHeaderLine(std::string& out, const RecordingHeader& header) {
    using namespace std::chrono;
    // floor rounds towards the past, so the time of day is not negative even for a start before
    // 1970.
    const sys_days day = floor<days>(header.start);
    const year_month_day date{day};
    const hh_mm_ss time{header.start - day};
    char text[96];
    // The "%.*s" takes each string_view's length, as a view need not end in a null character. The
    // date and time must match kPattern in ParseWallTime.
    const int length = std::snprintf(
        text, sizeof text, "%.*s %d %.*s%04d-%02u-%02uT%02d:%02d:%02d.%06lldZ\n",
        static_cast<int>(kRecordingMagic.size()), kRecordingMagic.data(), header.version,
        static_cast<int>(kStartKey.size()), kStartKey.data(), static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
        static_cast<int>(time.seconds().count()),
        static_cast<long long>(time.subseconds().count()));
    out.append(text, static_cast<std::size_t>(length));
}

void AppendRecordLine(std::string& out, const RecordView& record) {
    // ParseRecordLine takes digits only, so a negative time is written as 0.
    AppendNumber(out, record.timeMicros < 0 ? std::int64_t{0} : record.timeMicros);
    const bool received = record.direction == RecordDirection::Received;
    out += ' ';
    out += received ? kReceived : kSent;
    out += ' ';
    // Only a received UDP record has a sender field; the parser expects one in just that case.
    if (record.link == RecordLink::Serial) {
        out += kSerial;
    } else if (!received) {
        out += kUdp;
    } else {
        out += record.ignored ? kUdpIgnored : kUdp;
        out += ' ';
        if (record.senderAddress.empty()) {
            out += kNoSender;
        } else {
            // A colon occurs in IPv6 addresses and not in IPv4 ones. The brackets keep the address
            // apart from the port's colon.
            const bool v6 = record.senderAddress.find(':') != std::string_view::npos;
            if (v6)
                out += '[';
            out += record.senderAddress;
            out += v6 ? "]:" : ":";
            AppendNumber(out, record.senderPort);
        }
    }
    // Empty bytes leave out the blank too; the parser reads a missing last field as empty.
    if (!record.bytes.empty()) {
        out += ' ';
        AppendEscapedBytes(out, record.bytes);
    }
    out += '\n';
}

std::optional<std::string> ParseHeaderLine(std::string_view line, RecordingHeader& header) {
    Fields fields(line);
    if (fields.Take() != kRecordingMagic)
        return "not a Torvane recording";
    if (!fields.More())
        return "missing version";
    const std::string_view versionText = fields.Take();
    const auto version = Decimal<int>(versionText);
    if (!version || *version < 1)
        return "bad version " + Quoted(versionText);
    // Checked before the start time, so a newer format is reported as such even if the rest of its
    // header differs.
    if (*version > kRecordingVersion) {
        std::string what = "version ";
        AppendNumber(what, *version);
        what += " is newer than this reader's (";
        AppendNumber(what, kRecordingVersion);
        return what + ")";
    }
    if (!fields.More())
        return "missing start time";
    // The whole rest is taken, so anything after the start time makes the header invalid. `header`
    // is set only after all checks.
    const std::string_view start = fields.Rest();
    const auto time =
        start.starts_with(kStartKey) ? ParseWallTime(start.substr(kStartKey.size())) : std::nullopt;
    if (!time)
        return "bad start time " + Quoted(start);
    header.version = *version;
    header.start = *time;
    return std::nullopt;
}

std::optional<std::string> ParseRecordLine(std::string_view line, RecordView& record,
                                           std::string& bytes) {
    if (line.empty())
        return "empty line";
    Fields fields(line);
    const std::string_view timeText = fields.Take();
    const auto time = Decimal<std::int64_t>(timeText);
    if (!time)
        return "bad time " + Quoted(timeText);
    record.timeMicros = *time;

    if (!fields.More())
        return "missing direction";
    const std::string_view direction = fields.Take();
    if (direction == kReceived)
        record.direction = RecordDirection::Received;
    else if (direction == kSent)
        record.direction = RecordDirection::Sent;
    else
        return "unknown direction " + Quoted(direction);

    if (!fields.More())
        return "missing link";
    const std::string_view link = fields.Take();
    record.link = link == kSerial ? RecordLink::Serial : RecordLink::Udp;
    record.ignored = link == kUdpIgnored;
    if (link != kSerial && link != kUdp && link != kUdpIgnored)
        return "unknown link " + Quoted(link);
    const bool received = record.direction == RecordDirection::Received;
    if (record.ignored && !received)
        return "a sent message is never ignored";

    // The same record may be reused for many lines, so a sender left from an earlier one must be
    // cleared.
    record.senderAddress = {};
    record.senderPort = 0;
    if (received && record.link == RecordLink::Udp) {
        if (!fields.More())
            return "missing sender";
        const std::string_view sender = fields.Take();
        if (!ParseSender(sender, record))
            return "bad sender " + Quoted(sender);
    }

    if (!fields.More()) {
        bytes.clear();
    } else if (auto error = Unescape(fields.Rest(), fields.RestColumn(), bytes)) {
        return error;
    }
    // A view of the caller's buffer, valid until the next line is decoded into it.
    record.bytes = bytes;
    return std::nullopt;
}

// A bad header is not reported here but held for the first Next. rest_ then stays empty, so the
// call after that gives End.
RecordingReader::RecordingReader(std::string_view text, CutLastLine cutLastLine)
    : cutLastLine_(cutLastLine), headerErrorPending_(true) {
    error_.lineNumber = 1;
    const std::size_t end = text.find('\n');
    if (text.empty()) {
        error_.what = "empty file";
    } else if (end == std::string_view::npos) {
        error_.what = "incomplete header line";
        lastLineCut_ = true;
    } else {
        RecordingHeader header;
        if (auto what = ParseHeaderLine(text.substr(0, end), header)) {
            error_.what = std::move(*what);
        } else {
            header_ = header;
            headerErrorPending_ = false;
            rest_ = text.substr(end + 1);
        }
    }
}

ReadStep RecordingReader::Next(RecordView& record, std::string& bytes) {
    if (headerErrorPending_) {
        headerErrorPending_ = false;
        return ReadStep::Error;
    }
    if (rest_.empty())
        return ReadStep::End;
    const std::size_t end = rest_.find('\n');
    // A line counts only with its newline, so a recording broken off mid-line never yields a half
    // record. Emptying rest_ makes the following call return End.
    if (end == std::string_view::npos) {
        rest_ = {};
        lastLineCut_ = true;
        if (cutLastLine_ == CutLastLine::Ignore)
            return ReadStep::End;
        error_ = {++lineNumber_, "incomplete last line"};
        return ReadStep::Error;
    }
    const std::string_view line = rest_.substr(0, end);
    // Moved on before parsing, so after a bad line the next call continues with the following one.
    rest_.remove_prefix(end + 1);
    ++lineNumber_;
    if (auto what = ParseRecordLine(line, record, bytes)) {
        error_ = {lineNumber_, std::move(*what)};
        return ReadStep::Error;
    }
    return ReadStep::Record;
}

} // namespace torvane
