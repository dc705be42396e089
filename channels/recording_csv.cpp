/*
 * Decodes a recording's received bytes into frames and writes one CSV row per frame.
 * WriteFramesCsv feeds each link's bytes to its own parser, whose callback appends a row to a
 * buffer that is handed to `write` when large enough and at the end. AppendFramesCsv runs the same
 * path over a recording in memory.
 */
#include "channels/recording_csv.h"

#include "channels/channels.h"
#include "channels/csv_cells.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace torvane {
namespace {

// Each channel's label, and its name and unit cells, looked up once rather than per row.
class LabelCells {
public:
    // Indexed by the letter as unsigned char, 256 slots, so no char falls outside. A missing label
    // still gives one comma, which keeps the later columns in place.
    explicit LabelCells(const ChannelLabels& labels) {
        for (std::size_t i = 0; i < kCharacters; ++i) {
            const char letter = static_cast<char>(i);
            labels_[i] = labels(letter);
            std::string& cells = cells_[i];
            if (labels_[i]) {
                AppendCsvCell(cells, labels_[i]->name);
                cells += ',';
                AppendCsvCell(cells, labels_[i]->unit);
            } else {
                cells += ',';
            }
        }
    }

    // ",name,unit,shown" of a frame.
    void Append(std::string& out, char letter, std::int32_t raw) const {
        const auto i = static_cast<unsigned char>(letter);
        out += ',';
        out += cells_[i];
        out += ',';
        // The cell stays empty when a labelled channel's shown value is not finite.
        if (!labels_[i]) {
            AppendInteger(out, raw);
        } else if (const double shown = ShownValue(labels_[i], raw); std::isfinite(shown)) {
            AppendReal(out, shown);
        }
    }

private:
    static constexpr std::size_t kCharacters = std::numeric_limits<unsigned char>::max() + 1;
    std::array<std::optional<ChannelLabel>, kCharacters> labels_;
    std::array<std::string, kCharacters> cells_;
};

} // namespace

std::optional<RecordingReadError> WriteFramesCsv(RecordingStreamReader& reader,
                                                 const std::function<void(std::string_view)>& write,
                                                 const ChannelLabels& labels) {
    std::string out(kRecordingCsvHeader);
    RecordView record;
    const LabelCells labelCells(labels);
    const auto row = [&](std::string_view link) {
        // Refers to `record`, which holds the record being fed while the callback runs, so a row
        // takes the time of the record that completed its frame.
        return [&out, &record, &labelCells, link](char channel, std::int32_t value,
                                                  std::int32_t marker) {
            out += SecondsText(record.timeMicros);
            out += ',';
            out += link;
            out += ',';
            out += channel;
            out += ',';
            AppendInteger(out, value);
            out += ',';
            AppendInteger(out, marker);
            labelCells.Append(out, channel, value);
            out += '\n';
        };
    };
    TChannels serial(row("serial"), kFrameDigits);
    TChannels udp(row("udp"), kFrameDigits);
    serial.DropFrameUnderWay();
    udp.DropFrameUnderWay();

    std::string bytes;
    for (;;) {
        const ReadStep step = reader.Next(record, bytes);
        // Also on End and Error, so rows decoded before a failure are kept and the header is
        // written even without frames. Between flushes the buffer can pass the limit by one
        // record's rows.
        if (step != ReadStep::Record || out.size() >= kCsvFlushBytes) {
            write(out);
            out.clear();
        }
        if (step == ReadStep::End)
            return std::nullopt;
        if (step == ReadStep::Error)
            return reader.Error();
        if (record.direction == RecordDirection::Sent || record.ignored)
            continue;
        (record.link == RecordLink::Serial ? serial : udp).Feed(record.bytes);
    }
}

std::optional<RecordingReadError> AppendFramesCsv(std::string_view recording, std::string& out,
                                                  const ChannelLabels& labels) {
    RecordingStreamReader reader(
        [recording](char* data, std::size_t size) mutable {
            // Each read drops what it copied from the lambda's own view, so once the text is used
            // up the count is 0.
            const std::size_t count = std::min(size, recording.size());
            recording.copy(data, count);
            recording.remove_prefix(count);
            return static_cast<std::ptrdiff_t>(count);
        },
        CutLastLine::Ignore);
    return WriteFramesCsv(
        reader, [&out](std::string_view rows) { out += rows; }, labels);
}

} // namespace torvane
