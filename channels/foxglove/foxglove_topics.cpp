/*
 * Describes the topics of the live view and writes their messages as JSON. The channel functions
 * pair a topic with a schema, and the append functions write the objects those schemas describe,
 * so a field changed on one side has to change on the other. Frame channels depend on the channel
 * map, while the alarm, link and command channels are fixed. Messages are appended to the caller's
 * string, which is not cleared first.
 */
#include "channels/foxglove_topics.h"

#include "channels/csv_cells.h"
#include "channels/mcap_alarm_topic.h"
#include "channels/recording_mcap.h"
#include "channels/stream_json.h"

#include <array>
#include <chrono>
#include <cmath>

namespace torvane {
namespace {

// Names, types and the required list have to match what AppendFoxgloveLinkHealth writes, and the
// state enum has to hold the same words as kStateNames.
constexpr std::string_view kLinkHealthSchema = R"({
  "title": "torvane.LinkHealth",
  "description": "A link's health as the console's status bar shows it, four times a second",
  "type": "object",
  "properties": {
    "link": {"type": "string", "enum": ["serial", "udp"]},
    "state": {"type": "string", "enum": ["closed", "waiting", "live", "stale", "lost"]},
    "frames_per_second": {"type": "integer", "description": "Frames received over the last second"},
    "bytes_per_second": {"type": "integer", "description": "Bytes received over the last second"},
    "last_frame_age_ms": {"type": ["number", "null"], "description": "Since the last frame; null before the first"},
    "dropped_characters": {"type": "integer", "description": "Thrown away by the decoder: stray bytes and cut frames"},
    "ignored_datagrams": {"type": "integer", "description": "Datagrams from a sender other than the robot"},
    "waiting_for_device": {"type": "boolean", "description": "A lost serial device is waited for"}
  },
  "required": ["link", "state", "frames_per_second", "bytes_per_second", "last_frame_age_ms", "dropped_characters", "ignored_datagrams", "waiting_for_device"]
}
)";

// Describes the two members AppendFoxgloveCommand writes.
constexpr std::string_view kCommandSchema = R"({
  "title": "torvane.Command",
  "description": "A message the console sent: set-points, a channel/value frame or raw text",
  "type": "object",
  "properties": {
    "link": {"type": "string", "enum": ["serial", "udp"]},
    "text": {"type": "string", "description": "The bytes sent, as text"}
  },
  "required": ["link", "text"]
}
)";

// Indexed by the numeric value of a link's state, so the order here must follow that enum's order.
constexpr std::array<std::string_view, 5> kStateNames = {"closed", "waiting", "live", "stale",
                                                         "lost"};

// The id stays 0 as a placeholder, since the server gives out the ids; two channels built from the
// same inputs therefore compare equal.
FoxgloveChannel JsonChannel(std::string_view topic, std::string_view schemaName,
                            std::string schema) {
    return FoxgloveChannel{0,
                           std::string(topic),
                           std::string(kFrameMessageEncoding),
                           std::string(schemaName),
                           std::move(schema),
                           std::string(kFrameSchemaEncoding)};
}

} // namespace

// Whatever is not Serial reads as "udp". The names are put between quotes without escaping below,
// so they must stay free of quotes and backslashes.
std::string_view RecordLinkName(RecordLink link) {
    return link == RecordLink::Serial ? "serial" : "udp";
}

// The topic is "/", the link, "/" and the channel's name, so the same letter on both links gives
// two channels. The schema is built from the map as it is at the call.
FoxgloveChannel FoxgloveFrameChannel(const ChannelMap& map, RecordLink link, char letter) {
    const std::size_t index = ChannelIndex(letter);
    // A letter without a place in the channel table is named by itself, which avoids indexing past
    // the names.
    const std::string name =
        index < kChannelCount ? StreamChannelNames(map)[index] : std::string(1, letter);
    // A letter the map has no settings for gets an empty unit, and the schema then states "" as
    // its constant.
    const ChannelSettings* settings = map.Find(letter);
    const std::string unit = settings ? settings->unit : std::string();
    std::string topic = "/";
    topic += RecordLinkName(link);
    topic += '/';
    topic += name;

    std::string schema = R"({"title":"torvane.Frame","description":)";
    // The name and the unit may hold any characters, so the finished sentence is escaped as a
    // whole rather than pasted into the literal.
    AppendJsonString(schema, "Channel " + name + " (" + letter + ") received by " +
                                 std::string(RecordLinkName(link)));
    schema += R"(,"type":"object","properties":{)";
    schema += R"("value":{"type":["number","null"],"description":)";
    AppendJsonString(schema,
                     unit.empty() ? std::string("The value shown") : "The value shown, in " + unit);
    schema += R"(},"raw":{"type":"integer","description":"The frame's value as received"},)";
    schema +=
        R"("marker":{"type":"integer","description":"The marker in force when the frame arrived"},)";
    // The unit and the link are fixed as constants, so after a change of unit in the map a channel
    // built earlier no longer describes new frames and has to be built again.
    schema += R"("unit":{"type":"string","const":)";
    AppendJsonString(schema, unit);
    schema += R"(},"link":{"type":"string","const":)";
    AppendJsonString(schema, RecordLinkName(link));
    schema += R"(}},"required":["value","raw","marker","unit","link"]})";
    return JsonChannel(topic, kFrameSchemaName, std::move(schema));
}

// Takes topic, schema name and schema from the MCAP side, so both outputs describe alarms alike.
FoxgloveChannel FoxgloveAlarmChannel() {
    return JsonChannel(kAlarmTopic, kAlarmSchemaName, std::string(AlarmJsonSchema()));
}

FoxgloveChannel FoxgloveLinksChannel() {
    return JsonChannel(kLinksTopic, "torvane.LinkHealth", std::string(kLinkHealthSchema));
}

FoxgloveChannel FoxgloveCommandsChannel() {
    return JsonChannel(kCommandsTopic, "torvane.Command", std::string(kCommandSchema));
}

void AppendFoxgloveFrame(std::string& out, RecordLink link,
                         const std::optional<ChannelLabel>& label, std::int32_t raw,
                         std::int32_t marker) {
    out += '{';
    // AppendFrameFields writes members without the braces around them, which lets the link be
    // added as one more member before the object is closed.
    AppendFrameFields(out, label, raw, marker);
    out += R"(,"link":")";
    out += RecordLinkName(link);
    out += "\"}";
}

// Each literal closes the value before it and opens the next, so the quote after a name sits at
// the start of the following piece; moving a field means moving its quotes too.
void AppendFoxgloveLinkHealth(std::string& out, const FoxgloveLinkHealth& health) {
    out += R"({"link":")";
    out += RecordLinkName(health.link);
    out += R"(","state":")";
    // The index is not checked, so the state must be one of the five named.
    out += kStateNames[static_cast<std::size_t>(health.figures.state)];
    out += R"(","frames_per_second":)";
    AppendInteger(out, static_cast<std::int64_t>(health.figures.framesPerSecond));
    out += R"(,"bytes_per_second":)";
    AppendInteger(out, static_cast<std::int64_t>(health.figures.bytesPerSecond));
    out += R"(,"last_frame_age_ms":)";
    // Converted to milliseconds with a fraction, whatever unit the age is kept in: 1.5 s is
    // written as 1500. Before the first frame there is no age, and null keeps that apart from an
    // age of 0.
    if (health.figures.lastFrameAge)
        AppendReal(out,
                   std::chrono::duration<double, std::milli>(*health.figures.lastFrameAge).count());
    else
        out += "null";
    out += R"(,"dropped_characters":)";
    AppendInteger(out, static_cast<std::int64_t>(health.droppedCharacters));
    out += R"(,"ignored_datagrams":)";
    AppendInteger(out, static_cast<std::int64_t>(health.ignoredDatagrams));
    // Both literals also carry the brace that ends the object.
    out += health.waitingForDevice ? R"(,"waiting_for_device":true})"
                                   : R"(,"waiting_for_device":false})";
}

void AppendFoxgloveCommand(std::string& out, RecordLink link, std::string_view bytes) {
    out += R"({"link":")";
    out += RecordLinkName(link);
    out += R"(","text":)";
    // The bytes can be anything that was sent, so unlike the link's name they go through the
    // escaping.
    AppendJsonString(out, bytes);
    out += '}';
}

} // namespace torvane
