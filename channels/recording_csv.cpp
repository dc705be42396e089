#include "channels/recording_csv.h"

#include "channels/channels.h"
#include "channels/csv_cells.h"

#include <algorithm>
#include <cstdint>

namespace torvane {
namespace {} // namespace

std::optional<RecordingReadError>
WriteFramesCsv(RecordingStreamReader& reader, const std::function<void(std::string_view)>& write) {
    std::string out(kRecordingCsvHeader);
    RecordView record;
    const auto row = [&](std::string_view link) {
        return [&out, &record, link](char channel, std::int32_t value, std::int32_t marker) {
            out += SecondsText(record.timeMicros);
            out += ',';
            out += link;
            out += ',';
            out += channel;
            out += ',';
            AppendInteger(out, value);
            out += ',';
            AppendInteger(out, marker);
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

std::optional<RecordingReadError> AppendFramesCsv(std::string_view recording, std::string& out) {
    RecordingStreamReader reader(
        [recording](char* data, std::size_t size) mutable {
            const std::size_t count = std::min(size, recording.size());
            recording.copy(data, count);
            recording.remove_prefix(count);
            return static_cast<std::ptrdiff_t>(count);
        },
        CutLastLine::Ignore);
    return WriteFramesCsv(reader, [&out](std::string_view rows) { out += rows; });
}

} // namespace torvane
