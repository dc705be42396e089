/*
 * Turns a recording of link traffic into a CSV table with one column per link and letter. A first
 * pass, CollectWideCsvColumns, finds which columns occur, and WriteWideCsv then fills rows for
 * them. Both run their reader through DecodeFrames until the end or the first error, so the second
 * pass needs a reader with the records still ahead of it. Rows gathered before an error are still
 * written.
 */
#include "channels/recording_wide_csv.h"

#include "channels/channels.h"
#include "channels/csv_cells.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace torvane {
namespace {

constexpr std::size_t kLetters = 128;
// Rows are handed to the sink in pieces of about this size.
constexpr std::size_t kSinkBytes = 64 * 1024;

// Goes through unsigned char because a plain char may be negative, which would give an index
// outside the tables. The result is 0 to 127, so a byte of 193 shares index 65 with 'A'.
std::size_t LetterIndex(char letter) {
    return static_cast<unsigned char>(letter) % kLetters;
}

// Feeds every received, not ignored chunk through a decoder per link, calling
// `frame(link, record, letter, value)` per frame.
template <class Frame>
std::optional<RecordingReadError> DecodeFrames(RecordingStreamReader& reader, Frame frame) {
    RecordView record;
    const auto handler = [&](RecordLink link) {
        // Holds record by reference, so a frame gets the record as it stands when the decoder
        // calls, not as it was when the decoder was built.
        return [&frame, &record, link](char letter, std::int32_t value, std::int32_t) {
            frame(link, record, letter, value);
        };
    };
    // Each link has its own decoder, so the bytes of one link never come between those of the
    // other.
    TChannels serial(handler(RecordLink::Serial), kFrameDigits);
    TChannels udp(handler(RecordLink::Udp), kFrameDigits);
    serial.DropFrameUnderWay();
    udp.DropFrameUnderWay();
    std::string bytes;
    for (;;) {
        switch (reader.Next(record, bytes)) {
        case ReadStep::End:
            return std::nullopt;
        case ReadStep::Error:
            return reader.Error();
        case ReadStep::Record:
            break;
        }
        if (record.direction == RecordDirection::Sent || record.ignored)
            continue;
        (record.link == RecordLink::Serial ? serial : udp).Feed(record.bytes);
    }
}

} // namespace

std::optional<RecordingReadError> CollectWideCsvColumns(RecordingStreamReader& reader,
                                                        std::vector<WideCsvColumn>& columns) {
    std::array<std::array<bool, kLetters>, kRecordLinks.size()> seen{};
    auto error =
        DecodeFrames(reader, [&](RecordLink link, const RecordView&, char letter, std::int32_t) {
            seen[RecordLinkIndex(link)][LetterIndex(letter)] = true;
        });
    columns.clear();
    // Columns come out serial first, then udp, each by rising letter code, whatever the order of
    // arrival. After an error they hold what was seen before it.
    for (const RecordLink link : {RecordLink::Serial, RecordLink::Udp}) {
        for (std::size_t letter = 0; letter < kLetters; ++letter) {
            if (seen[RecordLinkIndex(link)][letter])
                columns.push_back({link, static_cast<char>(letter)});
        }
    }
    return error;
}

std::string WideCsvHeaderCell(const WideCsvColumn& column,
                              const std::optional<ChannelLabel>& label) {
    const std::string text = (column.link == RecordLink::Serial ? "serial/" : "udp/") +
                             ChannelHeaderText(column.letter, label);
    std::string cell;
    AppendCsvCell(cell, text);
    return cell;
}

std::optional<RecordingReadError> WriteWideCsv(RecordingStreamReader& reader,
                                               const std::vector<WideCsvColumn>& columns,
                                               const ChannelLabels& labels, const CsvSink& sink) {
    // -1 marks a letter without a column; its frames are dropped and open no row.
    std::array<std::array<int, kLetters>, kRecordLinks.size()> columnOf{};
    for (auto& link : columnOf)
        link.fill(-1);
    std::vector<std::optional<ChannelLabel>> columnLabels;
    std::string out = "time";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        columnOf[RecordLinkIndex(columns[i].link)][LetterIndex(columns[i].letter)] =
            static_cast<int>(i);
        columnLabels.push_back(labels(columns[i].letter));
        out += ',';
        out += WideCsvHeaderCell(columns[i], columnLabels.back());
    }
    out += '\n';

    std::vector<std::string> cells(columns.size());
    std::vector<bool> filled(columns.size(), false);
    bool rowOpen = false;
    std::int64_t rowTime = 0;
    const auto endRow = [&] {
        if (!rowOpen)
            return;
        out += SecondsText(rowTime);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            out += ',';
            if (filled[i])
                out += cells[i];
            cells[i].clear();
            filled[i] = false;
        }
        out += '\n';
        rowOpen = false;
        if (out.size() >= kSinkBytes) {
            sink(out);
            out.clear();
        }
    };

    auto error = DecodeFrames(
        reader, [&](RecordLink link, const RecordView& record, char letter, std::int32_t value) {
            const int column = columnOf[RecordLinkIndex(link)][LetterIndex(letter)];
            if (column < 0)
                return;
            const auto at = static_cast<std::size_t>(column);
            // A row holds one time and at most one value per column. At one time, A=1, B=2, A=3
            // gives a row with 1 and 2, then a second row of the same time with 3 alone.
            if (rowOpen && (record.timeMicros != rowTime || filled[at]))
                endRow();
            rowOpen = true;
            rowTime = record.timeMicros;
            const std::optional<ChannelLabel>& label = columnLabels[at];
            if (!label) {
                AppendInteger(cells[at], value);
            } else if (const double shown = ShownValue(label, value); std::isfinite(shown)) {
                AppendReal(cells[at], shown);
            }
            // Set even when a non-finite value left the cell empty, so another frame for this
            // column at the same time still starts a new row.
            filled[at] = true;
        });
    // The last row has no successor to close it. The sink then gets the rest, which is just the
    // header line if no frame matched a column.
    endRow();
    sink(out);
    return error;
}

} // namespace torvane
