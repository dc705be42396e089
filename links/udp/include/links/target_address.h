// Turning the operator's target text ("host:port") into a UDP destination.
#pragma once

#include <QHostAddress>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvane {

// The two halves of a target text, the port already reduced to 16 bits.
struct TargetEndpoint {
    std::string host;
    std::uint16_t port = 0;
};

// Splits `address` at its first ":" (no ":" leaves an empty port text). The port text is read
// with TryParseInt's rules and only its low 16 bits are kept, so 70000 gives 4464 and -1 gives
// 65535. nullopt when the port text does not parse.
std::optional<TargetEndpoint> ParseTargetAddress(std::string_view address);

// The port half of a target text: what follows its first ":", or "" without one.
std::string_view TargetPortText(std::string_view address);

// The address of a host text in strict dotted IPv4 form ("192.168.1.79"), or nullopt for any
// other text: host names, and short forms such as "127.1" that only a resolver reads.
std::optional<QHostAddress> DottedIpv4(const QString& text);

} // namespace torvane
