// The foxglove.websocket.v1 protocol of Foxglove and Lichtblick, as far as a server of live
// data that takes no data from its clients needs it: the server's messages (serverInfo,
// advertise, unadvertise, status as JSON text; message data and time as binary) and the
// client's messages read and checked (subscribe, unsubscribe; anything else is told apart as
// unsupported or malformed). Written from the protocol's published description.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace torvane {

inline constexpr std::string_view kFoxgloveSubprotocol = "foxglove.websocket.v1";
// A client message longer than this is no message of a viewer's; the client is closed.
inline constexpr std::size_t kFoxgloveMaxClientMessageBytes = 64 * 1024;

// A channel as advertised: a topic with its message encoding and schema.
struct FoxgloveChannel {
    std::uint32_t id = 0;
    std::string topic;
    std::string encoding;
    std::string schemaName;
    std::string schema;
    std::string schemaEncoding;

    friend bool operator==(const FoxgloveChannel&, const FoxgloveChannel&) = default;
};

enum class FoxgloveStatusLevel { Info = 0, Warning = 1, Error = 2 };

// The server's JSON messages. The only capability is "time": the server sends the time of its
// data; it takes no data, parameters or service calls from its clients.
std::string FoxgloveServerInfo(std::string_view name, std::string_view sessionId);
std::string FoxgloveAdvertise(std::span<const FoxgloveChannel> channels);
std::string FoxgloveUnadvertise(std::span<const std::uint32_t> channelIds);
std::string FoxgloveStatus(FoxgloveStatusLevel level, std::string_view message,
                           std::string_view id = {});

// The binary messages: opcode, little-endian fields; message data is followed by the payload.
inline constexpr std::size_t kFoxgloveMessageDataHeaderBytes = 13;
std::array<char, kFoxgloveMessageDataHeaderBytes>
FoxgloveMessageDataHeader(std::uint32_t subscriptionId, std::uint64_t timeNanos);
std::array<char, 9> FoxgloveTime(std::uint64_t timeNanos);

// What a client's text message asks.
struct FoxgloveSubscription {
    std::uint32_t id = 0;
    std::uint32_t channelId = 0;
    friend bool operator==(const FoxgloveSubscription&, const FoxgloveSubscription&) = default;
};
struct FoxgloveSubscribe {
    std::vector<FoxgloveSubscription> subscriptions;
};
struct FoxgloveUnsubscribe {
    std::vector<std::uint32_t> subscriptionIds;
};
// A well-formed message with an operation this server does not offer: a client's advertise
// (publishing), parameters, services, assets, the connection graph, or one it does not know.
struct FoxgloveUnsupported {
    std::string op; // its first 64 bytes
};
// Not a message of the protocol: not a JSON object, no "op", fields missing or of a wrong type.
struct FoxgloveMalformed {
    std::string why;
};
using FoxgloveClientMessage =
    std::variant<FoxgloveSubscribe, FoxgloveUnsubscribe, FoxgloveUnsupported, FoxgloveMalformed>;

// Reads a client's text message; one longer than kFoxgloveMaxClientMessageBytes is malformed.
FoxgloveClientMessage ReadFoxgloveClientMessage(std::string_view text);

} // namespace torvane
