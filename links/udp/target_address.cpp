// Target text parsing and host resolution for UDP sends.
#include "links/target_address.h"

#include "channels/conversions.h"
#include "text/utf8.h"

#include <QHostInfo>
#include <QRegularExpression>
#include <QString>

namespace torvane {

std::string_view TargetPortText(std::string_view address) {
    const std::size_t colon = address.find(':');
    return colon == std::string_view::npos ? std::string_view{} : address.substr(colon + 1);
}

std::optional<TargetEndpoint> ParseTargetAddress(std::string_view address) {
    const std::string_view host = address.substr(0, address.find(':'));
    const std::optional<std::int32_t> port = TryParseInt(TargetPortText(address));
    if (!port)
        return std::nullopt;
    // Out-of-range numbers wrap instead of failing: only the low 16 bits name the port.
    return TargetEndpoint{std::string(host),
                          static_cast<std::uint16_t>(static_cast<std::uint32_t>(*port) & 0xFFFFu)};
}

std::optional<QHostAddress> DottedIpv4(const QString& text) {
    static const QRegularExpression dotted(QStringLiteral(R"(^\d{1,3}(\.\d{1,3}){3}$)"));
    QHostAddress address;
    if (!dotted.match(text).hasMatch() || !address.setAddress(text) ||
        address.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    return address;
}

} // namespace torvane
