// Fuzzes the recording reader: whatever it accepts, written back and read again, gives the same
// header and records, and the text written back is written back unchanged; both ways of
// treating a cut last line agree on everything before it. The input's bytes also go through
// the writer as one record, which must read back exactly.
//
// Input layout: byte 0, bit 0: put a valid header line before the text (so the fuzzer reaches
// record lines without finding the header first); the rest is the recording's text.
#include "channels/recording_format.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using torvane::CutLastLine;
using torvane::ReadStep;
using torvane::RecordingHeader;
using torvane::RecordingReader;
using torvane::RecordView;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

struct Record {
    std::int64_t timeMicros;
    torvane::RecordDirection direction;
    torvane::RecordLink link;
    bool ignored;
    std::string senderAddress;
    std::uint16_t senderPort;
    std::string bytes;
    bool operator==(const Record&) const = default;

    RecordView View() const {
        return {timeMicros, direction, link, ignored, senderAddress, senderPort, bytes};
    }
};

struct Reading {
    std::optional<RecordingHeader> header;
    std::vector<Record> records;
    std::size_t errors = 0;
    bool lastLineCut = false;
};

Reading Read(std::string_view text, CutLastLine cut) {
    Reading reading;
    RecordingReader reader(text, cut);
    reading.header = reader.Header();
    RecordView view;
    std::string bytes;
    for (;;) {
        const ReadStep step = reader.Next(view, bytes);
        if (step == ReadStep::End)
            break;
        if (step == ReadStep::Error) {
            Require(!reader.Error().what.empty());
            Require(reader.Error().lineNumber >= 1);
            ++reading.errors;
            continue;
        }
        Require(view.bytes.data() == bytes.data() && view.bytes.size() == bytes.size());
        Require(view.timeMicros >= 0);
        Require(!view.ignored || (view.link == torvane::RecordLink::Udp &&
                                  view.direction == torvane::RecordDirection::Received));
        reading.records.push_back({view.timeMicros, view.direction, view.link, view.ignored,
                                   std::string(view.senderAddress), view.senderPort,
                                   std::string(view.bytes)});
    }
    reading.lastLineCut = reader.LastLineCut();
    return reading;
}

std::string Write(const RecordingHeader& header, const std::vector<Record>& records) {
    std::string text;
    torvane::AppendHeaderLine(text, header);
    for (const Record& record : records)
        torvane::AppendRecordLine(text, record.View());
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string text;
    if (data[0] & 1)
        torvane::AppendHeaderLine(text, RecordingHeader{});
    text += input;

    const Reading strict = Read(text, CutLastLine::Report);
    const Reading lenient = Read(text, CutLastLine::Ignore);
    Require(strict.header == lenient.header);
    Require(strict.records == lenient.records);
    Require(strict.lastLineCut == lenient.lastLineCut);
    // A reported cut last line is the one error the lenient reading leaves out.
    Require(strict.errors == lenient.errors + (strict.lastLineCut && strict.header ? 1 : 0));

    if (strict.header) {
        const std::string written = Write(*strict.header, strict.records);
        const Reading again = Read(written, CutLastLine::Report);
        Require(again.header == strict.header);
        Require(again.records == strict.records);
        Require(again.errors == 0 && !again.lastLineCut);
        Require(Write(*again.header, again.records) == written);
    } else {
        Require(strict.records.empty());
    }

    // The input as the bytes of one received datagram.
    const Record record{7,
                        torvane::RecordDirection::Received,
                        torvane::RecordLink::Udp,
                        true,
                        "::1",
                        4210,
                        std::string(input)};
    const std::string one = Write(RecordingHeader{}, {record});
    const Reading oneRead = Read(one, CutLastLine::Report);
    Require(oneRead.errors == 0 && oneRead.records.size() == 1 && oneRead.records[0] == record);
    return 0;
}
