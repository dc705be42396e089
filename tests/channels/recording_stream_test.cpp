// The streaming reader against the in-memory one: for every text and every block size, the same
// header, records, errors with their line numbers and cut last line; a failing source ends the
// reading with an error.
#include "channels/recording_stream.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace torvane {
namespace recording_stream_test {

using torvane::testing::PrintTo;

// Each text is read once by RecordingReader and then by RecordingStreamReader at several block
// sizes, and the readings are compared. ReadAll drives either kind of reader through the calls
// they share and turns each step into text with Step, so two readings compare with a plain ==.
// SourceOf hands a text out in pieces, as a file would. The last two tests step the streaming
// reader by hand instead, to follow a reading broken off by its source or by an overlong line: one
// Error step, then End.
constexpr std::string_view kHeader = "torvane-recording 1 start=2026-12-16T09:40:00.000000Z\n";

// What a reading gave, step by step, as text.
struct Reading {
    std::optional<RecordingHeader> header;
    std::vector<std::string> steps;
    bool lastLineCut = false;
    bool operator==(const Reading&) const = default;
};

// On an Error step only the error goes into the text, and the record is not looked at. Otherwise
// the text is the time, the sender and the escaped bytes.
std::string Step(ReadStep step, const RecordView& record, const RecordingReadError& error) {
    if (step == ReadStep::Error)
        return "error " + std::to_string(error.lineNumber) + ": " + error.what;
    std::string text = std::to_string(record.timeMicros) + " " + std::string(record.senderAddress);
    // The argument first appends the space and then yields text itself, so the escaped bytes
    // follow the space.
    AppendEscapedBytes(text += " ", record.bytes);
    return text;
}

// A wrong line does not stop the loop, so what a reader makes of the lines after an error is
// compared too. Only End stops it, or the bound.
template <class Reader> Reading ReadAll(Reader& reader) {
    Reading reading;
    reading.header = reader.Header();
    RecordView record;
    std::string bytes;
    // Bounded: a reading never has more steps than the text has bytes, plus its end.
    for (int i = 0; i < 1000; ++i) {
        const ReadStep step = reader.Next(record, bytes);
        if (step == ReadStep::End)
            break;
        // Put into text at once, since the next call of Next reuses record and bytes.
        reading.steps.push_back(Step(step, record, reader.Error()));
    }
    reading.lastLineCut = reader.LastLineCut();
    return reading;
}

// The returned source holds a view, so the text must outlive it. Each call takes its bytes off the
// front: ten bytes asked for four at a time come as 4, 4 and 2, and after that each call returns
// 0, the end.
RecordingSource SourceOf(std::string_view text) {
    return [text](char* data, std::size_t size) mutable {
        const std::size_t count = std::min(size, text.size());
        std::copy_n(text.data(), count, data);
        text.remove_prefix(count);
        return static_cast<std::ptrdiff_t>(count);
    };
}

struct StreamCase {
    std::string name;
    std::string text;
    CutLastLine cut = CutLastLine::Report;
};

class RecordingStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(RecordingStreamTest, ReadsAsTheReaderInMemoryForEveryBlockSize) {
    const StreamCase& row = GetParam();
    RecordingReader inMemory(row.text, row.cut);
    const Reading expected = ReadAll(inMemory);
    // A block of 1 splits every line between reads, 16 spreads the 54 bytes of the header over
    // four, 64 takes the header in one, and 4096 holds any of the texts whole.
    for (const std::size_t block : {1u, 2u, 7u, 16u, 64u, 4096u}) {
        RecordingStreamReader stream(SourceOf(row.text), row.cut, block);
        EXPECT_EQ(ReadAll(stream), expected) << "block of " << block;
    }
}

const std::string kLongBytes(300, 'V'); // a line longer than most blocks

INSTANTIATE_TEST_SUITE_P(
    Texts, RecordingStreamTest,
    ::testing::Values(
        StreamCase{"Records", std::string(kHeader) + "0 rx serial M000005DC\\r\\n\n"
                                                     "15 rx udp 127.0.0.1:4210 V00000C6E\n"
                                                     "20 tx udp S00FF0000\n"},
        StreamCase{"HeaderOnly", std::string(kHeader)}, StreamCase{"Empty", ""},
        StreamCase{"HeaderCut", "torvane-recording 1 start="},
        StreamCase{"WrongHeader", "hello\n0 rx serial M\n"},
        StreamCase{"WrongLinesInBetween", std::string(kHeader) + "0 rx serial A\n\nx rx udp\n"
                                                                 "5 rx serial B\n"},
        StreamCase{"LastLineCutReported", std::string(kHeader) + "0 rx serial A\n5 rx ser"},
        StreamCase{"LastLineCutIgnored", std::string(kHeader) + "0 rx serial A\n5 rx ser",
                   CutLastLine::Ignore},
        StreamCase{"LongLine",
                   std::string(kHeader) + "0 rx serial " + kLongBytes + "\n1 tx udp\n"}),
    torvane::testing::RowName());

TEST(RecordingStreamReaderTest, ASourceThatFailsEndsTheReadingWithAnError) {
    int calls = 0;
    const std::string text = std::string(kHeader) + "0 rx serial A\n";
    // The block is as large as the text, so the first call delivers the header and the record
    // together, and the failure can only show once both have been read.
    RecordingStreamReader reader(
        [&](char* data, std::size_t size) -> std::ptrdiff_t {
            if (calls++ > 0)
                return -1;
            const std::size_t count = std::min(size, text.size());
            std::copy_n(text.data(), count, data);
            return static_cast<std::ptrdiff_t>(count);
        },
        CutLastLine::Report, text.size());
    ASSERT_TRUE(reader.Header().has_value());
    RecordView record;
    std::string bytes;
    EXPECT_EQ(reader.Next(record, bytes), ReadStep::Record);
    EXPECT_EQ(reader.Next(record, bytes), ReadStep::Error);
    EXPECT_EQ(reader.Error(), (RecordingReadError{3, "cannot read the file"}));
    EXPECT_EQ(reader.Next(record, bytes), ReadStep::End);
}

// Text with no line feed for longer than any recorder line is not a recording: the reader says
// so instead of holding it all, and reads no further, in the header or later.
TEST(RecordingStreamReaderTest, ALineLongerThanAnyRecorderWritesEndsTheReadingWithAnError) {
    // The extra 1 MiB leaves text unread when the reader gives up at its limit, which is what the
    // checks on served look for.
    const std::string endless(RecordingStreamReader::kLongestLine + 1024 * 1024, 'M');
    const std::string afterRecord = std::string(kHeader) + "0 rx serial A\n" + endless + "\n";
    std::size_t served = 0;
    const auto counting = [&](std::string_view text) {
        return [&served, source = SourceOf(text)](char* data, std::size_t size) mutable {
            const std::ptrdiff_t count = source(data, size);
            // A source may return -1, which would become a huge number as std::size_t, so negative
            // counts add nothing.
            served += static_cast<std::size_t>(std::max<std::ptrdiff_t>(count, 0));
            return count;
        };
    };
    RecordingStreamReader reader(counting(afterRecord));
    RecordView record;
    std::string bytes;
    EXPECT_EQ(reader.Next(record, bytes), ReadStep::Record);
    EXPECT_EQ(reader.Next(record, bytes), ReadStep::Error);
    EXPECT_EQ(reader.Error(), (RecordingReadError{3, "line longer than 16 MiB"}));
    EXPECT_EQ(reader.Next(record, bytes), ReadStep::End);
    EXPECT_LT(served, afterRecord.size());

    served = 0;
    RecordingStreamReader header(counting(endless));
    EXPECT_FALSE(header.Header().has_value());
    EXPECT_EQ(header.Error(), (RecordingReadError{1, "line longer than 16 MiB"}));
    EXPECT_LT(served, endless.size());
}

} // namespace recording_stream_test
} // namespace torvane
