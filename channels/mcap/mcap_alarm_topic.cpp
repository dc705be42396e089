/*
 * Turns alarm changes into JSON messages on one MCAP channel. Write registers the schema and
 * channel on its first call, builds the JSON in a reused buffer through AppendAlarmJson, and
 * stamps it by converting the steady alarm time to wall-clock nanoseconds. The writer is held by
 * reference and must outlive the topic; its errors surface from its own Finish, not here.
 */
#include "channels/mcap_alarm_topic.h"

#include "channels/csv_cells.h"
#include "channels/recording_mcap.h"
#include "channels/stream_json.h"

#include <array>
#include <cmath>
#include <limits>

namespace torvane {
namespace {

constexpr std::string_view kAlarmSchema = R"({
  "title": "torvane.Alarm",
  "description": "An alarm fired, or its condition stopped holding",
  "type": "object",
  "properties": {
    "id": {"type": "integer", "description": "The alarm's number: 1 for the first, then counting up; a firing again of an alarm not yet acknowledged keeps its number"},
    "event": {"type": "string", "enum": ["fired", "cleared"], "description": "fired: the condition held (for the channel's minimum duration); cleared: it stopped holding"},
    "repeat": {"type": "integer", "description": "How often the alarm had fired before, since it was acknowledged last; 0 the first time"},
    "link": {"type": "string", "enum": ["serial", "udp"]},
    "letter": {"type": "string", "description": "The channel's letter; empty for a link alarm"},
    "channel": {"type": "string", "description": "The channel's name in the channel map, or its letter; empty for a link alarm"},
    "limit": {"type": "string", "enum": ["low", "high", "stale", "lost"]},
    "value": {"type": ["number", "null"], "description": "The shown value that fired it; null for a link alarm and a clearing"},
    "limit_value": {"type": ["number", "null"], "description": "The limit crossed; null for a link alarm"}
  },
  "required": ["id", "event", "repeat", "link", "letter", "channel", "limit", "value", "limit_value"]
}
)";

// Indexed by the numeric value of an alarm's limit, so the order must match that enumeration.
constexpr std::array<std::string_view, 4> kLimitNames = {"low", "high", "stale", "lost"};

// JSON has no notation for infinity or NaN, so those become null as an absent value does.
void AppendNumberOrNull(std::string& out, double value, bool present) {
    if (present && std::isfinite(value))
        AppendReal(out, value);
    else
        out += "null";
}

} // namespace

std::string_view AlarmJsonSchema() {
    return kAlarmSchema;
}

// A letter of '\0' marks a link alarm, which leaves the letter empty and both numbers null. Each
// key is written even when its value is null, because the schema lists them all as required.
void AppendAlarmJson(std::string& out, AlarmChange change, const AlarmRecord& record,
                     double value) {
    const bool linkAlarm = record.letter == '\0';
    const bool fired = change == AlarmChange::Fired;
    out += "{\"id\":";
    AppendInteger(out, static_cast<std::int64_t>(record.id));
    out += fired ? ",\"event\":\"fired\",\"repeat\":" : ",\"event\":\"cleared\",\"repeat\":";
    AppendInteger(out, record.repeats);
    out += record.link == RecordLink::Serial ? ",\"link\":\"serial\"" : ",\"link\":\"udp\"";
    out += ",\"letter\":";
    AppendJsonString(out, linkAlarm ? std::string_view() : std::string_view(&record.letter, 1));
    out += ",\"channel\":";
    AppendJsonString(out, record.channelName);
    out += ",\"limit\":";
    AppendJsonString(out, kLimitNames[static_cast<std::size_t>(record.limit)]);
    out += ",\"value\":";
    // The value passed in counts only when a channel alarm fires; for a clearing it is ignored and
    // null is written.
    AppendNumberOrNull(out, value, fired && !linkAlarm);
    out += ",\"limit_value\":";
    AppendNumberOrNull(out, record.limitValue, !linkAlarm);
    out += '}';
}

McapAlarmTopic::McapAlarmTopic(McapWriter& writer, RecordingWallTime start,
                               Alarms::TimePoint origin,
                               std::chrono::steady_clock::duration staleAfter)
    : writer_(writer), start_(start), origin_(origin), staleAfter_(staleAfter) {}

void McapAlarmTopic::Write(AlarmChange change, const AlarmRecord& record, Alarms::TimePoint time,
                           double value) {
    // Ids from the writer start at 1, so 0 means the channel is not added yet.
    if (channel_ == 0) {
        const std::uint16_t schema =
            writer_.AddSchema(kAlarmSchemaName, kFrameSchemaEncoding, kAlarmSchema);
        // A floating-point count keeps fractions of a millisecond: 1,500 microseconds become 1.5.
        const auto staleMillis = std::chrono::duration<double, std::milli>(staleAfter_).count();
        std::string staleText;
        AppendReal(staleText, staleMillis);
        channel_ = writer_.AddChannel(schema, kAlarmTopic, kFrameMessageEncoding,
                                      {{"stale_time_ms", staleText}});
    }
    message_.clear();
    AppendAlarmJson(message_, change, record, value);
    const McapTime at = WallTimeNanos(time);
    writer_.AddMessage(channel_, at, at, message_);
}

// To the nanosecond: a stale time need not be a whole number of microseconds.
McapTime McapAlarmTopic::WallTimeNanos(Alarms::TimePoint time) const {
    // Splits the offset into whole microseconds, which RecordWallTimeNanos takes, and a remainder
    // of 0 to 999 ns. An offset of 2,500,750 ns gives 2,500 and 750. Flooring keeps the remainder
    // from going negative before the origin: -250 ns gives -1 and 750, where truncation would
    // leave -250 to wrap in the unsigned cast.
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(time - origin_);
    const auto micros = std::chrono::floor<std::chrono::microseconds>(since);
    const McapTime base = RecordWallTimeNanos(start_, micros.count());
    // These two values are where RecordWallTimeNanos clamps; adding the remainder would shift a
    // clamped time off 0 or overflow past the maximum.
    if (base == 0 || base == std::numeric_limits<McapTime>::max())
        return base;
    return base + static_cast<McapTime>((since - micros).count());
}

} // namespace torvane
