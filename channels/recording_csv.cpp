#include "channels/recording_csv.h"

#include "channels/channels.h"

#include <cstdint>
#include <cstdio>

namespace torvane {
namespace {

constexpr std::int32_t kFrameDigits = 8;
constexpr std::int64_t kMicrosPerSecond = 1'000'000;

void AppendNumber(std::string& out, std::int64_t value) {
    char text[24];
    const int length = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    out.append(text, static_cast<std::size_t>(length));
}

// Seconds with six decimals, from whole microseconds, without a floating-point detour.
void AppendSeconds(std::string& out, std::int64_t micros) {
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%lld.%06lld",
                                     static_cast<long long>(micros / kMicrosPerSecond),
                                     static_cast<long long>(micros % kMicrosPerSecond));
    out.append(text, static_cast<std::size_t>(length));
}

} // namespace

std::optional<RecordingReadError> AppendFramesCsv(std::string_view recording, std::string& out) {
    out += kRecordingCsvHeader;
    RecordView record;
    const auto row = [&](std::string_view link) {
        return [&out, &record, link](char channel, std::int32_t value, std::int32_t marker) {
            AppendSeconds(out, record.timeMicros);
            out += ',';
            out += link;
            out += ',';
            out += channel;
            out += ',';
            AppendNumber(out, value);
            out += ',';
            AppendNumber(out, marker);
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
