#include "robot/endpoint.h"

#include <QRegularExpression>

namespace torvane::robot {

std::optional<QHostAddress> ParseIpv4(const QString& text) {
    // QHostAddress alone also takes short forms such as "127.1"; only the dotted quad is
    // meant here.
    static const QRegularExpression dottedQuad(
        QStringLiteral(R"(^\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}$)"));
    QHostAddress address;
    if (!dottedQuad.match(text).hasMatch() || !address.setAddress(text) ||
        address.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    return address;
}

std::optional<Endpoint> ParseEndpoint(const QString& text) {
    static const QRegularExpression form(QStringLiteral(R"(^([\d.]+):(\d{1,5})$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const std::optional<QHostAddress> address = ParseIpv4(match.captured(1));
    const uint port = match.captured(2).toUInt();
    if (!address || port == 0 || port > 65535)
        return std::nullopt;
    return Endpoint{*address, static_cast<quint16>(port)};
}

QString EndpointText(const Endpoint& endpoint) {
    return endpoint.address.toString() + QLatin1Char(':') + QString::number(endpoint.port);
}

} // namespace torvane::robot
