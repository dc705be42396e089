/*
 * Converts endpoints to and from text; parsing checks the overall shape with a pattern first, then
 * the address and the port range.
 */
#include "robot/endpoint.h"

#include "links/target_address.h"

#include <QRegularExpression>

namespace torvane::robot {

std::optional<Endpoint> ParseEndpoint(const QString& text) {
    static const QRegularExpression form(QStringLiteral(R"(^([\d.]+):(\d{1,5})$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const std::optional<QHostAddress> address = DottedIpv4(match.captured(1));
    // The pattern allows at most five digits, so the conversion cannot overflow; 65536 to 99999
    // still get this far and are refused by the range check.
    const uint port = match.captured(2).toUInt();
    if (!address || port == 0 || port > 65535)
        return std::nullopt;
    return Endpoint{*address, static_cast<quint16>(port)};
}

QString EndpointText(const Endpoint& endpoint) {
    return endpoint.address.toString() + QLatin1Char(':') + QString::number(endpoint.port);
}

} // namespace torvane::robot
