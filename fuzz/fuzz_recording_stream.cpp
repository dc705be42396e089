// Fuzzes the streaming recording reader against the in-memory one: for any text and any block
// size, the same header, records, errors and cut last line. The same text then goes through
// the wide CSV, whose rows must all have the header's number of cells.
//
// Input layout: byte 0: the block size less one (1 to 256); byte 1, bit 0: put a valid header
// line before the text, bit 1: ignore a cut last line; the rest is the recording's text.
#include "channels/recording_format.h"
#include "channels/recording_stream.h"
#include "channels/recording_wide_csv.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace torvane;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

RecordingSource SourceOf(std::string_view text) {
    return [text](char* data, std::size_t size) mutable {
        const std::size_t count = std::min(size, text.size());
        std::copy_n(text.data(), count, data);
        text.remove_prefix(count);
        return static_cast<std::ptrdiff_t>(count);
    };
}

template <class Reader> std::vector<std::string> Steps(Reader& reader) {
    std::vector<std::string> steps;
    RecordView record;
    std::string bytes;
    for (;;) {
        const ReadStep step = reader.Next(record, bytes);
        if (step == ReadStep::End)
            break;
        std::string text;
        if (step == ReadStep::Error) {
            text = "error " + std::to_string(reader.Error().lineNumber) + reader.Error().what;
        } else {
            AppendRecordLine(text, record);
        }
        steps.push_back(std::move(text));
    }
    return steps;
}

std::size_t Cells(std::string_view row) {
    std::size_t cells = 1;
    bool quoted = false;
    for (const char c : row) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            ++cells;
    }
    return cells;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::size_t block = std::size_t{data[0]} + 1;
    const CutLastLine cut = data[1] & 2 ? CutLastLine::Ignore : CutLastLine::Report;
    std::string text;
    if (data[1] & 1)
        AppendHeaderLine(text, RecordingHeader{});
    text.append(reinterpret_cast<const char*>(data) + 2, size - 2);

    RecordingReader inMemory(text, cut);
    RecordingStreamReader stream(SourceOf(text), cut, block);
    Require(stream.Header() == inMemory.Header());
    Require(Steps(stream) == Steps(inMemory));
    Require(stream.LastLineCut() == inMemory.LastLineCut());

    std::vector<WideCsvColumn> columns;
    RecordingStreamReader first(SourceOf(text), CutLastLine::Ignore, block);
    if (CollectWideCsvColumns(first, columns))
        return 0;
    RecordingStreamReader second(SourceOf(text), CutLastLine::Ignore, block);
    std::string csv;
    Require(!WriteWideCsv(second, columns, NoChannelLabels,
                          [&](std::string_view piece) { csv += piece; }));
    std::string_view rows = csv;
    for (std::size_t end = rows.find('\n'); end != std::string_view::npos; end = rows.find('\n')) {
        Require(Cells(rows.substr(0, end)) == columns.size() + 1);
        rows.remove_prefix(end + 1);
    }
    Require(rows.empty());
    return 0;
}
