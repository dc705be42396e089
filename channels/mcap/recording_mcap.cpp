/*
 * Converts a recording into MCAP messages. Export reads record after record, writes the bytes of
 * each to a topic for its link and kind, and feeds the received, not ignored ones to a frame
 * parser per link, whose callback writes each decoded frame as JSON. Given settings, it also
 * drives the alarms from the same records, so their changes land between the records in time. The
 * callback uses the current record's time, which must therefore be set before bytes are fed.
 * Finishing the writer is left to the caller.
 */
#include "channels/recording_mcap.h"

#include "channels/alarms.h"
#include "channels/channels.h"
#include "channels/csv_cells.h"
#include "channels/mcap_alarm_topic.h"
#include "channels/recording_alarm_feed.h"
#include "channels/stream_json.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace torvane {
namespace {

constexpr std::int64_t kNanosPerMicro = 1000;
constexpr std::size_t kLinks = 2;
constexpr std::size_t kLetters = 128;

constexpr std::string_view kFrameSchema = R"({
  "title": "torvane.Frame",
  "description": "One telemetry frame decoded from a link",
  "type": "object",
  "properties": {
    "value": {"type": ["number", "null"], "description": "The value shown: the raw value under the channel's conversion, the raw value without one; null when the conversion gives no finite number"},
    "raw": {"type": "integer", "description": "The frame's value as received"},
    "marker": {"type": "integer", "description": "The marker in force when the frame arrived"},
    "unit": {"type": "string", "description": "The shown value's unit; empty when the channel has none"}
  },
  "required": ["value", "raw", "marker", "unit"]
}
)";

std::string_view LinkName(RecordLink link) {
    return link == RecordLink::Serial ? "serial" : "udp";
}

// Gives each topic its MCAP channel the first time it is used.
class McapExport {
public:
    McapExport(McapWriter& writer, const ChannelLabels& labels)
        : writer_(writer), labels_(labels) {}

    void Frame(RecordLink link, McapTime time, char letter, std::int32_t value,
               std::int32_t marker) {
        // The cast makes a negative char non-negative and the modulo keeps the index inside the
        // arrays.
        const auto letterIndex = static_cast<unsigned char>(letter) % kLetters;
        std::uint16_t& channel = frameChannels_[static_cast<std::size_t>(link)][letterIndex];
        std::optional<ChannelLabel>& label = labelsByLetter_[letterIndex];
        // A separate flag, as an absent label is also an answer and must not be asked for again.
        // Labels are shared by both links.
        if (!labelAsked_[letterIndex]) {
            label = labels_(letter);
            labelAsked_[letterIndex] = true;
        }
        // Zero means no channel yet, since the writer's ids start at 1. Should the ids run out, it
        // stays 0 and AddMessage reports the error.
        if (channel == 0)
            channel = AddFrameChannel(link, letter, label);
        message_.clear();
        message_ += '{';
        AppendFrameFields(message_, label, value, marker);
        message_ += '}';
        writer_.AddMessage(channel, time, time, message_);
    }

    void Bytes(const RecordView& record, McapTime time) {
        const bool sent = record.direction == RecordDirection::Sent;
        // Picks the topic's last part, as in /udp/ignored. A sent record counts as sent whatever
        // its ignored flag.
        const std::size_t kind = sent ? 2 : record.ignored ? 1 : 0;
        std::uint16_t& channel = bytesChannels_[static_cast<std::size_t>(record.link)][kind];
        if (channel == 0) {
            static constexpr std::array<std::string_view, 3> kKinds = {"received", "ignored",
                                                                       "sent"};
            std::string topic = "/";
            topic += LinkName(record.link);
            topic += '/';
            topic += kKinds[kind];
            channel = writer_.AddChannel(0, topic, kBytesMessageEncoding,
                                         {{"link", std::string(LinkName(record.link))}});
        }
        writer_.AddMessage(channel, time, time, record.bytes);
    }

private:
    std::uint16_t AddFrameChannel(RecordLink link, char letter,
                                  const std::optional<ChannelLabel>& label) {
        if (frameSchema_ == 0)
            frameSchema_ = writer_.AddSchema(kFrameSchemaName, kFrameSchemaEncoding, kFrameSchema);
        // The letter stays in the metadata because a named channel's topic, such as /serial/speed
        // for S, no longer shows it.
        McapMetadata metadata = {{"link", std::string(LinkName(link))},
                                 {"letter", std::string(1, letter)}};
        std::string topic = "/";
        topic += LinkName(link);
        topic += '/';
        if (label && !label->name.empty()) {
            topic += label->name;
            metadata.emplace_back("name", label->name);
        } else {
            topic += letter;
        }
        if (label && !label->unit.empty())
            metadata.emplace_back("unit", label->unit);
        return writer_.AddChannel(frameSchema_, topic, kFrameMessageEncoding, metadata);
    }

    McapWriter& writer_;
    const ChannelLabels& labels_;
    std::uint16_t frameSchema_ = 0;
    std::array<std::array<std::uint16_t, kLetters>, kLinks> frameChannels_{};
    std::array<std::array<std::uint16_t, 3>, kLinks> bytesChannels_{};
    std::array<std::optional<ChannelLabel>, kLetters> labelsByLetter_{};
    std::array<bool, kLetters> labelAsked_{};
    std::string message_;
};

} // namespace

std::string_view FrameJsonSchema() {
    return kFrameSchema;
}

void AppendFrameFields(std::string& out, const std::optional<ChannelLabel>& label, std::int32_t raw,
                       std::int32_t marker) {
    // Writes the fields without braces, so the caller can put them in an object of its own.
    // Without a label the raw integer is the value; a shown value that is infinite or NaN becomes
    // null, as JSON has no number for it.
    out += "\"value\":";
    const double shown = ShownValue(label, raw);
    if (!label)
        AppendInteger(out, raw);
    else if (std::isfinite(shown))
        AppendReal(out, shown);
    else
        out += "null";
    out += ",\"raw\":";
    AppendInteger(out, raw);
    out += ",\"marker\":";
    AppendInteger(out, marker);
    out += ",\"unit\":";
    AppendJsonString(out, label ? std::string_view(label->unit) : std::string_view());
}

// Turns a wall-clock start plus an offset into nanoseconds since 1970, clamped at both ends:
// 1,000,000 + 500 microseconds gives 1,000,500,000, a sum at or before 1970 gives 0, and one too
// large gives the largest McapTime.
McapTime RecordWallTimeNanos(RecordingWallTime start, std::int64_t offsetMicros) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const std::int64_t startMicros = start.time_since_epoch().count();
    if (offsetMicros > 0 && startMicros > kMax - offsetMicros)
        return std::numeric_limits<McapTime>::max();
    const std::int64_t micros = startMicros + offsetMicros;
    if (micros <= 0)
        return 0;
    const auto unsignedMicros = static_cast<std::uint64_t>(micros);
    // Compared by division, since the multiplication would wrap before it could be checked.
    if (unsignedMicros > std::numeric_limits<McapTime>::max() / kNanosPerMicro)
        return std::numeric_limits<McapTime>::max();
    return unsignedMicros * kNanosPerMicro;
}

namespace {

// The alarms a recording raises, as a replay raises them, each change a message on /alarms.
// Alarm times are steady times from the recording's start, as the replay's are from its own.
class McapAlarms {
public:
    // The listener is set in the body, after feed_ has put both links in Waiting, so changes
    // raised by that are not written. It captures `this`, so the object must stay where it was
    // built; Export's optional constructs it in place.
    McapAlarms(McapWriter& writer, RecordingWallTime start, const McapChannelSettings& settings)
        : alarms_(settings.map), topic_(writer, start, kOrigin, settings.staleAfter),
          feed_(alarms_, settings.staleAfter, kOrigin) {
        alarms_.SetListener([this](AlarmChange change, const AlarmRecord& record,
                                   Alarms::TimePoint time,
                                   double value) { topic_.Write(change, record, time, value); });
    }

    void Frame(RecordLink link, char letter, std::int32_t value, std::int64_t micros) {
        feed_.Frame(link, letter, value, TimeOf(micros));
    }
    void AdvanceTo(std::int64_t micros) { feed_.AdvanceTo(TimeOf(micros)); }

private:
    static constexpr Alarms::TimePoint kOrigin{};
    static Alarms::TimePoint TimeOf(std::int64_t micros) {
        return kOrigin + std::chrono::microseconds{micros};
    }

    // Must be declared before feed_, whose constructor already uses it.
    Alarms alarms_;
    McapAlarmTopic topic_;
    RecordingAlarmFeed feed_;
};

std::optional<RecordingReadError> Export(RecordingStreamReader& reader, McapWriter& writer,
                                         const ChannelLabels& labels,
                                         const McapChannelSettings* settings) {
    McapExport out(writer, labels);
    std::optional<McapAlarms> alarms;
    // No alarms without a header, whose start time the alarm topic needs.
    if (settings && reader.Header())
        alarms.emplace(writer, reader.Header()->start, *settings);
    McapTime time = 0;
    std::int64_t micros = 0;
    const auto frames = [&](RecordLink link) {
        // time and micros are captured by reference, so a frame takes the time of the record that
        // completes it; link is a copy, as the parameter is gone by then.
        return [&out, &alarms, &time, &micros, link](char letter, std::int32_t value,
                                                     std::int32_t marker) {
            out.Frame(link, time, letter, value, marker);
            if (alarms)
                alarms->Frame(link, letter, value, micros);
        };
    };
    // One parser per link, so bytes of one link never continue a frame of the other.
    TChannels serial(frames(RecordLink::Serial), kFrameDigits);
    TChannels udp(frames(RecordLink::Udp), kFrameDigits);
    serial.DropFrameUnderWay();
    udp.DropFrameUnderWay();

    RecordView record;
    std::string bytes;
    for (;;) {
        switch (reader.Next(record, bytes)) {
        // Alarms due after the last record are not written, as time moves only with records.
        case ReadStep::End:
            return std::nullopt;
        case ReadStep::Error:
            return reader.Error();
        case ReadStep::Record:
            break;
        }
        micros = record.timeMicros;
        time = RecordWallTimeNanos(reader.Header()->start, micros);
        // What came due before this record is written before it, so times keep their order.
        if (alarms)
            alarms->AdvanceTo(micros);
        // The raw bytes come before the frames decoded from them. Sent and ignored records go no
        // further, so they give no frames but still advance the alarms.
        out.Bytes(record, time);
        if (record.direction == RecordDirection::Sent || record.ignored)
            continue;
        (record.link == RecordLink::Serial ? serial : udp).Feed(record.bytes);
    }
}

} // namespace

std::optional<RecordingReadError>
WriteRecordingMcap(RecordingStreamReader& reader, McapWriter& writer, const ChannelLabels& labels) {
    return Export(reader, writer, labels, nullptr);
}

std::optional<RecordingReadError> WriteRecordingMcap(RecordingStreamReader& reader,
                                                     McapWriter& writer,
                                                     const McapChannelSettings& settings) {
    // If Labels() returns a temporary, it lives until Export returns, which the reference held by
    // McapExport needs.
    return Export(reader, writer, settings.map.Labels(), &settings);
}

} // namespace torvane
