// An IPv4 address and UDP port, written "address:port" on the command line and in the log.
#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

namespace torvane::robot {

struct Endpoint {
    QHostAddress address;
    quint16 port = 0;

    friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// "127.0.0.1:9632" -> that endpoint; nullopt unless the text is a dotted IPv4 address, a
// colon and a port from 1 to 65535. Host names are refused: no lookups are made.
std::optional<Endpoint> ParseEndpoint(const QString& text);

QString EndpointText(const Endpoint& endpoint);

} // namespace torvane::robot
