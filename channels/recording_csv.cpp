#include "channels/recording_csv.h"

#include "channels/channels.h"
#include "channels/csv_cells.h"

#include <cstdint>

namespace torvane {
namespace {


} // namespace

std::optional<RecordingReadError> AppendFramesCsv(std::string_view recording, std::string& out) {
    out += kRecordingCsvHeader;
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

    RecordingReader reader(recording, CutLastLine::Ignore);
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

} // namespace torvane
