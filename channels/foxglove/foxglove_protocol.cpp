/*
 * Builds the messages a live-data server sends and sorts what a client sends into one of four
 * results. JSON text is put together from fixed literals with escaped values between them, and the
 * binary headers are filled byte by byte. A client's text passes a size check, the JSON reader and
 * a look at its "op" before the matching helper checks its fields. No state is kept between calls,
 * so matching subscriptions to channels is left to the caller.
 */
#include "channels/foxglove_protocol.h"

#include "channels/csv_cells.h"
#include "channels/json_reader.h"
#include "channels/stream_json.h"

#include <cmath>
#include <limits>

namespace torvane {
namespace {

// Bounds how much of a client's own text is carried on in FoxgloveUnsupported.
constexpr std::size_t kOpBytes = 64;

// Shifting makes the byte order independent of the machine: 0x0102 is written as 02 01. The caller
// provides sizeof(Integer) bytes at `at`.
template <typename Integer> void PutLittleEndian(char* at, Integer value) {
    for (std::size_t i = 0; i < sizeof(Integer); ++i)
        at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An id: a whole number from 0 to 2^32 - 1.
bool ReadId(const JsonValue* value, std::uint32_t& id) {
    // Null is accepted here so that a Member result can be passed unchecked. The range is tested
    // before the cast, which would be undefined for a double out of range; 7.0 passes, 7.5 does
    // not.
    if (!value || value->kind != JsonValue::Kind::Number || value->number < 0 ||
        value->number > std::numeric_limits<std::uint32_t>::max() ||
        std::floor(value->number) != value->number)
        return false;
    id = static_cast<std::uint32_t>(value->number);
    return true;
}

// One bad entry makes the whole message malformed, so a caller never gets part of a list. An empty
// list is a valid request for nothing.
FoxgloveClientMessage Subscribe(const JsonValue& message) {
    const JsonValue* list = message.Member("subscriptions");
    if (!list || list->kind != JsonValue::Kind::Array)
        return FoxgloveMalformed{"subscribe without a list of subscriptions"};
    FoxgloveSubscribe subscribe;
    for (const JsonValue& item : list->items) {
        FoxgloveSubscription subscription;
        if (item.kind != JsonValue::Kind::Object || !ReadId(item.Member("id"), subscription.id) ||
            !ReadId(item.Member("channelId"), subscription.channelId))
            return FoxgloveMalformed{"a subscription without an id and a channelId"};
        subscribe.subscriptions.push_back(subscription);
    }
    return subscribe;
}

// As in Subscribe, all or nothing, but the entries are bare numbers rather than objects.
FoxgloveClientMessage Unsubscribe(const JsonValue& message) {
    const JsonValue* list = message.Member("subscriptionIds");
    if (!list || list->kind != JsonValue::Kind::Array)
        return FoxgloveMalformed{"unsubscribe without a list of subscriptionIds"};
    FoxgloveUnsubscribe unsubscribe;
    for (const JsonValue& item : list->items) {
        std::uint32_t id = 0;
        if (!ReadId(&item, id))
            return FoxgloveMalformed{"a subscription id that is not one"};
        unsubscribe.subscriptionIds.push_back(id);
    }
    return unsubscribe;
}

} // namespace

// The literals have no quotes around the two values, because AppendJsonString writes them along
// with the escapes.
std::string FoxgloveServerInfo(std::string_view name, std::string_view sessionId) {
    std::string out = R"({"op":"serverInfo","name":)";
    AppendJsonString(out, name);
    out += R"(,"capabilities":["time"],"supportedEncodings":[],"metadata":{},"sessionId":)";
    AppendJsonString(out, sessionId);
    out += '}';
    return out;
}

std::string FoxgloveAdvertise(std::span<const FoxgloveChannel> channels) {
    std::string out = R"({"op":"advertise","channels":[)";
    bool first = true;
    for (const FoxgloveChannel& channel : channels) {
        // The comma goes before each entry but the first, so an empty span still gives a valid
        // empty array.
        if (!first)
            out += ',';
        first = false;
        out += R"({"id":)";
        AppendInteger(out, channel.id);
        out += R"(,"topic":)";
        AppendJsonString(out, channel.topic);
        out += R"(,"encoding":)";
        AppendJsonString(out, channel.encoding);
        out += R"(,"schemaName":)";
        AppendJsonString(out, channel.schemaName);
        out += R"(,"schema":)";
        AppendJsonString(out, channel.schema);
        out += R"(,"schemaEncoding":)";
        AppendJsonString(out, channel.schemaEncoding);
        out += '}';
    }
    out += "]}";
    return out;
}

std::string FoxgloveUnadvertise(std::span<const std::uint32_t> channelIds) {
    std::string out = R"({"op":"unadvertise","channelIds":[)";
    bool first = true;
    for (const std::uint32_t id : channelIds) {
        if (!first)
            out += ',';
        first = false;
        AppendInteger(out, id);
    }
    out += "]}";
    return out;
}

std::string FoxgloveStatus(FoxgloveStatusLevel level, std::string_view message,
                           std::string_view id) {
    std::string out = R"({"op":"status","level":)";
    // The level goes out as its number, so the enum's values are part of the wire format: Warning
    // is 1.
    AppendInteger(out, static_cast<int>(level));
    out += R"(,"message":)";
    AppendJsonString(out, message);
    // An empty id leaves the member out altogether.
    if (!id.empty()) {
        out += R"(,"id":)";
        AppendJsonString(out, id);
    }
    out += '}';
    return out;
}

// One byte of opcode, 4 of subscription id and 8 of time make the 13. The id is the one the client
// chose in its subscribe, not the channel's.
std::array<char, kFoxgloveMessageDataHeaderBytes>
FoxgloveMessageDataHeader(std::uint32_t subscriptionId, std::uint64_t timeNanos) {
    std::array<char, kFoxgloveMessageDataHeaderBytes> header{};
    header[0] = 0x01;
    PutLittleEndian(header.data() + 1, subscriptionId);
    PutLittleEndian(header.data() + 5, timeNanos);
    return header;
}

// The same time field as in message data, but straight after the opcode, as there is no
// subscription id.
std::array<char, 9> FoxgloveTime(std::uint64_t timeNanos) {
    std::array<char, 9> message{};
    message[0] = 0x02;
    PutLittleEndian(message.data() + 1, timeNanos);
    return message;
}

FoxgloveClientMessage ReadFoxgloveClientMessage(std::string_view text) {
    // Tested before parsing, so an oversized text costs no tree; one of exactly the limit is still
    // read.
    if (text.size() > kFoxgloveMaxClientMessageBytes)
        return FoxgloveMalformed{"longer than " + std::to_string(kFoxgloveMaxClientMessageBytes) +
                                 " bytes"};
    const JsonReading reading = ReadJson(text);
    if (!reading.value)
        return FoxgloveMalformed{"not JSON: " + reading.error};
    const JsonValue& message = *reading.value;
    if (message.kind != JsonValue::Kind::Object)
        return FoxgloveMalformed{"not a JSON object"};
    const JsonValue* op = message.Member("op");
    if (!op || op->kind != JsonValue::Kind::String)
        return FoxgloveMalformed{"no \"op\""};
    // The match is exact, case included; members the helpers don't ask for are ignored.
    if (op->text == "subscribe")
        return Subscribe(message);
    if (op->text == "unsubscribe")
        return Unsubscribe(message);
    return FoxgloveUnsupported{op->text.substr(0, kOpBytes)};
}

} // namespace torvane
