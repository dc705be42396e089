// The recording format: the exact text of header and record lines, every byte value and random
// records reading back as written, and what the reader says about wrong and cut files.
#include "channels/recording_format.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace torvane {
namespace recording_format_test {

using namespace std::chrono_literals;
using namespace std::string_literals;
using namespace std::string_view_literals;
using testing::PrintTo;
using testing::RowName;

// Records are written as text, read back by RecordingReader and compared as owned copies, while
// literal lines pin the text itself, so a writer and reader that are wrong in the same way still
// fail. Record::View leads into the writer, Record::Of out of the reader, and ReadAll gathers
// records and errors apart. These short names keep the table rows readable.
constexpr auto kRx = RecordDirection::Received;
constexpr auto kTx = RecordDirection::Sent;
constexpr auto kSerial = RecordLink::Serial;
constexpr auto kUdp = RecordLink::Udp;

// 2026-12-16T09:40:00.123456Z
constexpr RecordingWallTime kStart =
    std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + 9h + 40min + 123456us;
// Written out by hand and not made by AppendHeaderLine, so the header test has something
// independent to compare with. It includes the LF, which the header table has to take off again.
constexpr std::string_view kHeader = "torvane-recording 1 start=2026-12-16T09:40:00.123456Z\n";

// A record that owns its text, to compare what was written with what was read.
struct Record {
    // Fits the whole non-negative range of 64 bits: 9223372036854775807 is written and read, one
    // more is a bad time, and so is -5.
    std::int64_t timeMicros = 0;
    RecordDirection direction = kRx;
    RecordLink link = kSerial;
    // Belongs to received datagrams only; the reader refuses "tx udp-ignored".
    bool ignored = false;
    // Empty for a received datagram whose sender is not known, which is written as "-". Sent
    // messages and serial chunks have no sender field in their line.
    std::string senderAddress;
    // Stays 0 without an address, because "-" has no place for a port and the record would not
    // read back equal.
    std::uint16_t senderPort = 0;
    std::string bytes;
    // Compares the fields one by one, so a lost sender or ignored mark fails a round trip as much
    // as a wrong byte does.
    bool operator==(const Record&) const = default;

    // The address and bytes are not handed over: the record keeps owning them and has to live as
    // long as the view is used.
    RecordView View() const {
        return {timeMicros, direction, link, ignored, senderAddress, senderPort, bytes};
    }
    // Copies the text out of the view, since ReadAll uses the same view and byte buffer again for
    // the next record.
    static Record Of(const RecordView& view) {
        return {view.timeMicros,
                view.direction,
                view.link,
                view.ignored,
                std::string(view.senderAddress),
                view.senderPort,
                std::string(view.bytes)};
    }
};

// GoogleTest finds this through the namespace of Record and uses it in failure messages. The
// record appears as its line in the file, so control bytes show as escapes and not raw.
void PrintTo(const Record& record, std::ostream* os) {
    std::string line;
    AppendRecordLine(line, record.View());
    *os << line;
}

// What a whole reading gave. Records and errors are kept in two lists, so their order among each
// other is not seen here.
struct ReadResult {
    std::vector<Record> records;
    std::vector<RecordingReadError> errors;
    // Apart from the errors, because CutLastLine::Ignore sets it without reporting one.
    bool lastLineCut = false;
};

// Steps through the text until the reader says End. An Error step does not leave the loop: after a
// wrong record line the reader goes on with the next one, and after a wrong header its next step
// is End.
ReadResult ReadAll(std::string_view text, CutLastLine cut = CutLastLine::Report) {
    ReadResult result;
    // The reader works on the text in place. Callers may still pass a temporary string, as it
    // lives until this call returns and the result holds copies.
    RecordingReader reader(text, cut);
    RecordView view;
    std::string bytes;
    for (;;) {
        const ReadStep step = reader.Next(view, bytes);
        if (step == ReadStep::End)
            break;
        if (step == ReadStep::Record)
            result.records.push_back(Record::Of(view));
        else
            result.errors.push_back(reader.Error());
    }
    // Asked after the loop, when the reader has been through the last line.
    result.lastLineCut = reader.LastLineCut();
    return result;
}

std::string HeaderLine(RecordingWallTime start = kStart) {
    std::string line;
    AppendHeaderLine(line, {kRecordingVersion, start});
    return line;
}

// One line per record after the header, so the record at index i is on line i + 2 and the text has
// one LF more than there are records.
std::string RecordingOf(const std::vector<Record>& records) {
    std::string text = HeaderLine();
    for (const Record& record : records)
        AppendRecordLine(text, record.View());
    return text;
}

// --- The exact text -------------------------------------------------------------------------

TEST(RecordingHeaderLine, StartIsUtcToTheMicrosecond) {
    EXPECT_EQ(HeaderLine(), kHeader);
    // A default wall time is the epoch. The fraction keeps its six digits even when they are all
    // zero.
    EXPECT_EQ(HeaderLine(RecordingWallTime{}),
              "torvane-recording 1 start=1970-01-01T00:00:00.000000Z\n");
}

struct LineRow {
    const char* name;
    Record record;
    // With its LF, unlike the lines of the header and malformed tables below.
    std::string_view line;
};

class RecordLineText : public ::testing::TestWithParam<LineRow> {};

// Checks both directions from one row: the record must give exactly this line, and the line must
// give back an equal record.
TEST_P(RecordLineText, IsWrittenAndReadBack) {
    const LineRow& row = GetParam();
    std::string line;
    AppendRecordLine(line, row.record.View());
    EXPECT_EQ(line, row.line);
    const ReadResult read = ReadAll(std::string(kHeader) + line);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(read.errors.empty()) << read.errors.front().what;
    EXPECT_EQ(read.records, std::vector<Record>{row.record});
}

// An IPv6 address stands in brackets to keep its colons apart from the port's. One blank ends the
// link and further blanks are data, so "  a  " follows "serial" after three blanks in all; without
// bytes the line ends right after the link. A hex escape has exactly two digits: \x00f is a NUL
// and the letter f.
INSTANTIATE_TEST_SUITE_P(
    Lines, RecordLineText,
    ::testing::Values(
        LineRow{"SerialChunk",
                {1520, kRx, kSerial, false, "", 0, "M000005DC\r\n"},
                "1520 rx serial M000005DC\\r\\n\n"},
        LineRow{"Datagram",
                {0, kRx, kUdp, false, "192.168.1.5", 4210, "V00000C6E"},
                "0 rx udp 192.168.1.5:4210 V00000C6E\n"},
        LineRow{"IgnoredDatagram",
                {7, kRx, kUdp, true, "10.0.0.9", 4210, "hi there"},
                "7 rx udp-ignored 10.0.0.9:4210 hi there\n"},
        LineRow{"Ipv6Sender", {8, kRx, kUdp, false, "::1", 65535, "x"}, "8 rx udp [::1]:65535 x\n"},
        LineRow{"Ipv6SenderWithZone",
                {9, kRx, kUdp, false, "fe80::1%eth0", 1, "x"},
                "9 rx udp [fe80::1%eth0]:1 x\n"},
        LineRow{"MappedIpv4Sender",
                {10, kRx, kUdp, false, "::ffff:127.0.0.1", 9632, "x"},
                "10 rx udp [::ffff:127.0.0.1]:9632 x\n"},
        LineRow{
            "DatagramWithoutSender", {11, kRx, kUdp, true, "", 0, "x"}, "11 rx udp-ignored - x\n"},
        LineRow{"SentDatagram",
                {31000, kTx, kUdp, false, "", 0, "S00FF0000S01FF0000"},
                "31000 tx udp S00FF0000S01FF0000\n"},
        LineRow{"SentSerial",
                {9223372036854775807, kTx, kSerial, false, "", 0, "R0000\r"},
                "9223372036854775807 tx serial R0000\\r\n"},
        LineRow{"Escapes",
                {12, kRx, kSerial, false, "", 0, "a\\b\tc\nd\re\0f\x7F\x80\xFF \x1B"s},
                "12 rx serial a\\\\b\\tc\\nd\\re\\x00f\\x7F\\x80\\xFF \\x1B\n"},
        LineRow{"BlanksKeptAsTheyAre",
                {13, kRx, kSerial, false, "", 0, "  a  "},
                "13 rx serial   a  \n"},
        LineRow{"NoBytes", {14, kTx, kUdp, false, "", 0, ""}, "14 tx udp\n"}),
    RowName());

// --- Byte-exact round trips -------------------------------------------------------------------

TEST(RecordingRoundTrip, EveryByteValueReadsBackOnOneLine) {
    Record record{5, kRx, kSerial, false, "", 0, ""};
    for (int c = 0; c < 256; ++c)
        record.bytes += static_cast<char>(c);
    const std::string text = RecordingOf({record});
    // One LF ends the header and one the record, so the byte 0x0A among the data must have been
    // escaped.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    // Bytes from 0x80 up fail this test whether char is signed or not: they are either negative or
    // above 0x7E.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) {
        return c == '\n' || (c >= 0x20 && c <= 0x7E);
    })) << "a recording is printable text";
    EXPECT_EQ(ReadAll(text).records, std::vector<Record>{record});
}

// Random records of every kind, with bytes drawn mostly from what is special in the format.
TEST(RecordingRoundTrip, RandomRecordsReadBackExactly) {
    // A fixed seed gives the same records on each run with the same standard library, so a failing
    // round can be repeated.
    std::mt19937 random(20261216);
    // The empty entry is a datagram without a sender. The others must come back in the same
    // spelling, as the comparison is by text.
    const std::vector<std::string> senders = {
        "",        "127.0.0.1",      "255.255.255.255",
        "::1",     "fe80::a%wl0",    "2001:db8::8:800:200c:417a",
        "0.0.0.0", "::ffff:10.1.2.3"};
    // The sv suffix keeps the NUL and what follows it; a view made from the plain literal would
    // end there.
    constexpr std::string_view kSpecial = "\\ \t\r\nx\0\x80\xFFV0"sv;
    // Gives 0 to n - 1. n must not be 0, as n - 1 would wrap around to the largest size.
    auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    for (int round = 0; round < 20; ++round) {
        std::vector<Record> records;
        std::int64_t time = 0;
        for (int i = 0; i < 200; ++i) {
            Record record;
            // Times only grow, by 0 to 999,999 microseconds, so two records may share one time.
            time += static_cast<std::int64_t>(below(1'000'000));
            record.timeMicros = time;
            record.direction = below(2) == 0 ? kRx : kTx;
            record.link = below(2) == 0 ? kSerial : kUdp;
            // Only a received datagram's line has room for a sender or an ignored mark. Set on
            // another kind, they would be lost in writing and the comparison would fail.
            if (record.direction == kRx && record.link == kUdp) {
                record.ignored = below(3) == 0;
                record.senderAddress = senders[below(senders.size())];
                record.senderPort =
                    record.senderAddress.empty() ? 0 : static_cast<std::uint16_t>(below(65536));
            }
            // A quarter of the records may be long, up to 2999 bytes, and the rest have at most
            // 39. Both can come out as 0, a record without bytes.
            const std::size_t size = below(4) == 0 ? below(3000) : below(40);
            for (std::size_t b = 0; b < size; ++b)
                record.bytes += below(2) == 0 ? kSpecial[below(kSpecial.size())]
                                              : static_cast<char>(below(256));
            records.push_back(record);
        }
        const std::string text = RecordingOf(records);
        const ReadResult read = ReadAll(text);
        // Ends the test at the first reading error, before the comparison would print two long
        // lists.
        ASSERT_TRUE(read.errors.empty()) << read.errors.front().what;
        ASSERT_EQ(read.records, records) << "round " << round;
        // 200 records and the header: an LF in the random bytes must not have started a new line.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 201);
    }
}

// --- Headers ---------------------------------------------------------------------------------

struct HeaderRow {
    const char* name;
    std::string_view line; // without its LF
    // Set for a header that must be accepted; otherwise the row is an error case and what holds
    // the exact message.
    std::optional<RecordingWallTime> start;
    std::string_view what; // the error when there is no start
};

class HeaderParsing : public ::testing::TestWithParam<HeaderRow> {};

// Puts a good record after each header, so an accepted header is followed by that record, while a
// refused one must not let it through.
TEST_P(HeaderParsing, ReadsTheStartOrSaysWhatIsWrong) {
    const HeaderRow& row = GetParam();
    // Needs a name of its own: a temporary would be gone before the calls of Next below.
    const std::string text = std::string(row.line) + "\n0 tx udp x\n";
    RecordingReader reader(text); // reads the text in place
    RecordView view;
    std::string bytes;
    if (row.start) {
        // The header is read before the first call of Next, and a wrong one shows as no header
        // here.
        ASSERT_TRUE(reader.Header());
        EXPECT_EQ(reader.Header()->start, *row.start);
        EXPECT_EQ(reader.Header()->version, 1);
        EXPECT_EQ(reader.Next(view, bytes), ReadStep::Record);
    } else {
        EXPECT_FALSE(reader.Header());
        ASSERT_EQ(reader.Next(view, bytes), ReadStep::Error);
        EXPECT_EQ(reader.Error(), (RecordingReadError{1, std::string(row.what)}));
    }
    EXPECT_EQ(reader.Next(view, bytes), ReadStep::End) << "a wrong header ends the reading";
}

// The last microsecond of a leap day, with hour, minute, second and fraction each at their
// highest.
constexpr RecordingWallTime kLeapDay =
    std::chrono::sys_days{std::chrono::year{2028} / 2 / 29} + 23h + 59min + 59s + 999999us;

// The version is judged before the rest of the line: "12 zone=CET" is reported as too new, not as
// lacking a start. Everything after the version counts as the start field, so " host=a" makes it
// bad and is quoted in the message. Quoted text is escaped, which turns the raw CR into \r.
INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderParsing,
    ::testing::Values(
        HeaderRow{"Written", kHeader.substr(0, kHeader.size() - 1), kStart, ""},
        HeaderRow{"LeapDayLastMicrosecond", "torvane-recording 1 start=2028-02-29T23:59:59.999999Z",
                  kLeapDay, ""},
        HeaderRow{"OtherFile", "timestamp,link,value", std::nullopt, "not a Torvane recording"},
        HeaderRow{"MagicWithSuffix", "torvane-recordings 1 start=2026-12-16T09:40:00.123456Z",
                  std::nullopt, "not a Torvane recording"},
        HeaderRow{"NoVersion", "torvane-recording", std::nullopt, "missing version"},
        HeaderRow{"VersionNotANumber", "torvane-recording one start=2026-12-16T09:40:00.123456Z",
                  std::nullopt, "bad version \"one\""},
        HeaderRow{"VersionZero", "torvane-recording 0 start=2026-12-16T09:40:00.123456Z",
                  std::nullopt, "bad version \"0\""},
        HeaderRow{"NewerVersion", "torvane-recording 2 start=2026-12-16T09:40:00.123456Z",
                  std::nullopt, "version 2 is newer than this reader's (1)"},
        HeaderRow{"NewerVersionWithOtherFields", "torvane-recording 12 zone=CET", std::nullopt,
                  "version 12 is newer than this reader's (1)"},
        HeaderRow{"NoStart", "torvane-recording 1", std::nullopt, "missing start time"},
        HeaderRow{"NoDayOfMonth30InFebruary",
                  "torvane-recording 1 start=2026-02-30T09:40:00.123456Z", std::nullopt,
                  "bad start time \"start=2026-02-30T09:40:00.123456Z\""},
        HeaderRow{"Hour24", "torvane-recording 1 start=2026-12-16T24:00:00.000000Z", std::nullopt,
                  "bad start time \"start=2026-12-16T24:00:00.000000Z\""},
        HeaderRow{"Milliseconds", "torvane-recording 1 start=2026-12-16T09:40:00.123Z",
                  std::nullopt, "bad start time \"start=2026-12-16T09:40:00.123Z\""},
        HeaderRow{"LocalTime", "torvane-recording 1 start=2026-12-16T09:40:00.123456", std::nullopt,
                  "bad start time \"start=2026-12-16T09:40:00.123456\""},
        HeaderRow{"TextAfterStart", "torvane-recording 1 start=2026-12-16T09:40:00.123456Z host=a",
                  std::nullopt, "bad start time \"start=2026-12-16T09:40:00.123456Z host=a\""},
        HeaderRow{"CarriageReturn", "torvane-recording 1 start=2026-12-16T09:40:00.123456Z\r",
                  std::nullopt, "bad start time \"start=2026-12-16T09:40:00.123456Z\\r\""}),
    RowName());

// --- Wrong record lines -------------------------------------------------------------------

struct MalformedRow {
    const char* name;
    std::string_view line; // without its LF
    // The exact message, quoting the wrong field or giving the column, counted from 1 at the start
    // of the line.
    std::string_view what;
};

class MalformedLine : public ::testing::TestWithParam<MalformedRow> {};

// The wrong line is the third of the file; the lines around it are read as usual.
TEST_P(MalformedLine, IsReportedWithItsNumberAndSkipped) {
    const MalformedRow& row = GetParam();
    const std::string text =
        std::string(kHeader) + "1 rx serial a\n" + std::string(row.line) + "\n3 tx serial c\n";
    const ReadResult read = ReadAll(text);
    EXPECT_EQ(read.errors, (std::vector<RecordingReadError>{{3, std::string(row.what)}}));
    EXPECT_EQ(read.records, (std::vector<Record>{{1, kRx, kSerial, false, "", 0, "a"},
                                                 {3, kTx, kSerial, false, "", 0, "c"}}));
}

// Fields are split at single blanks, so a second blank gives an empty link and a leading one an
// empty time. In "5 rx serial ab\q" the data starts at column 13, which puts the backslash at 15;
// an escape error gives the column of its backslash. Quoted text is escaped, so that backslash
// appears doubled in the message.
INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedLine,
    ::testing::Values(
        MalformedRow{"Empty", "", "empty line"},
        MalformedRow{"NegativeTime", "-5 rx serial a", "bad time \"-5\""},
        MalformedRow{"TimeWithUnit", "5us rx serial a", "bad time \"5us\""},
        MalformedRow{"TimeTooLarge", "9223372036854775808 rx serial a",
                     "bad time \"9223372036854775808\""},
        MalformedRow{"LeadingBlank", " 5 rx serial a", "bad time \"\""},
        MalformedRow{"OnlyTime", "5", "missing direction"},
        MalformedRow{"UnknownDirection", "5 in serial a", "unknown direction \"in\""},
        MalformedRow{"UpperCaseDirection", "5 RX serial a", "unknown direction \"RX\""},
        MalformedRow{"NoLink", "5 rx", "missing link"},
        MalformedRow{"UnknownLink", "5 rx tcp a", "unknown link \"tcp\""},
        MalformedRow{"TwoBlanks", "5 rx  serial a", "unknown link \"\""},
        MalformedRow{"SentAndIgnored", "5 tx udp-ignored a", "a sent message is never ignored"},
        MalformedRow{"NoSender", "5 rx udp", "missing sender"},
        MalformedRow{"SenderWithoutPort", "5 rx udp 10.0.0.1 a", "bad sender \"10.0.0.1\""},
        MalformedRow{"SenderPortTooLarge", "5 rx udp 10.0.0.1:65536 a",
                     "bad sender \"10.0.0.1:65536\""},
        MalformedRow{"SenderPortLeadingZero", "5 rx udp 10.0.0.1:080 a",
                     "bad sender \"10.0.0.1:080\""},
        MalformedRow{"SenderOctetTooLarge", "5 rx udp 10.0.0.256:1 a",
                     "bad sender \"10.0.0.256:1\""},
        MalformedRow{"SenderThreeOctets", "5 rx udp 10.0.1:1 a", "bad sender \"10.0.1:1\""},
        MalformedRow{"SenderHostName", "5 rx udp robot:4210 a", "bad sender \"robot:4210\""},
        MalformedRow{"Ipv6SenderWithoutBrackets", "5 rx udp ::1:4210 a", "bad sender \"::1:4210\""},
        MalformedRow{"Ipv6SenderTwoCompressions", "5 rx udp [1::2::3]:4210 a",
                     "bad sender \"[1::2::3]:4210\""},
        MalformedRow{"Ipv6SenderNineGroups", "5 rx udp [1:2:3:4:5:6:7:8:9]:4210 a",
                     "bad sender \"[1:2:3:4:5:6:7:8:9]:4210\""},
        MalformedRow{"Ipv4SenderInBrackets", "5 rx udp [10.0.0.1]:4210 a",
                     "bad sender \"[10.0.0.1]:4210\""},
        MalformedRow{"RawCarriageReturn", "5 rx serial V0000\r",
                     "unescaped byte 0x0D at column 18"},
        MalformedRow{"RawTab", "5 rx serial a\tb", "unescaped byte 0x09 at column 14"},
        MalformedRow{"RawHighByte", "5 rx serial \xC3\xA9", "unescaped byte 0xC3 at column 13"},
        MalformedRow{"UnknownEscape", "5 rx serial ab\\q", "bad escape \"\\\\q\" at column 15"},
        MalformedRow{"OctalEscape", "5 rx serial \\0", "bad escape \"\\\\0\" at column 13"},
        MalformedRow{"HexEscapeOneDigit", "5 rx serial \\x4", "bad escape \"\\\\x4\" at column 13"},
        MalformedRow{"HexEscapeNotHex", "5 rx serial \\xG0a",
                     "bad escape \"\\\\xG0\" at column 13"},
        MalformedRow{"BackslashLast", "5 rx serial ab\\",
                     "backslash at the end of the line at column 15"}),
    RowName());

TEST(RecordingReader, HexEscapesInEitherCaseAndLeadingZerosInTimesAreRead) {
    // Forms the writer does not use itself: it writes 0x0A as \n, hex digits in upper case and A
    // as it is. The time 007 is read as 7, while a port with a leading zero is refused.
    const ReadResult read = ReadAll(std::string(kHeader) + "007 rx serial \\x0a\\x0A\\x41\n");
    EXPECT_TRUE(read.errors.empty());
    EXPECT_EQ(read.records, (std::vector<Record>{{7, kRx, kSerial, false, "", 0, "\n\nA"}}));
}

// --- Cut files ------------------------------------------------------------------------------

TEST(RecordingReader, ACutLastLineIsReportedOrIgnored) {
    const std::string whole = std::string(kHeader) + "1 rx serial a\n2 rx serial b\n";
    const std::vector<Record> wholeRecords = {{1, kRx, kSerial, false, "", 0, "a"},
                                              {2, kRx, kSerial, false, "", 0, "b"}};
    // Cut inside the time, inside the bytes, and inside an escape.
    for (const std::string_view cut : {"3"sv, "3 rx serial V00"sv, "3 rx serial \\x0"sv}) {
        SCOPED_TRACE(cut);
        const std::string text = whole + std::string(cut);

        const ReadResult strict = ReadAll(text);
        EXPECT_EQ(strict.records, wholeRecords);
        EXPECT_EQ(strict.errors, (std::vector<RecordingReadError>{{4, "incomplete last line"}}));
        EXPECT_TRUE(strict.lastLineCut);

        const ReadResult lenient = ReadAll(text, CutLastLine::Ignore);
        EXPECT_EQ(lenient.records, wholeRecords);
        EXPECT_TRUE(lenient.errors.empty());
        // The caller can still learn of the cut when it is not an error.
        EXPECT_TRUE(lenient.lastLineCut);
    }
    const ReadResult complete = ReadAll(whole, CutLastLine::Ignore);
    EXPECT_EQ(complete.records, wholeRecords);
    EXPECT_FALSE(complete.lastLineCut);
}

TEST(RecordingReader, AFileWithoutAWholeHeaderHasNoRecords) {
    struct Row {
        std::string_view text;
        std::string_view what;
    };
    for (const auto& [text, what] :
         {Row{"", "empty file"}, Row{kHeader.substr(0, 30), "incomplete header line"},
          Row{"\n", "not a Torvane recording"}}) {
        for (const CutLastLine cut : {CutLastLine::Report, CutLastLine::Ignore}) {
            const ReadResult read = ReadAll(text, cut);
            EXPECT_TRUE(read.records.empty());
            EXPECT_EQ(read.errors, (std::vector<RecordingReadError>{{1, std::string(what)}}));
        }
    }
}

} // namespace recording_format_test
} // namespace torvane
