/*
 * Works out which single sender a typed target allows. A literal IPv4 address that names one host
 * yields that address; names and wildcard, broadcast or multicast targets yield nullopt. The
 * interfaces' own broadcast addresses are collected here too, in the form the check takes them.
 */
#include "app/sender_filter.h"

#include <QNetworkInterface>
#include <QRegularExpression>

namespace torvane {

std::optional<QHostAddress> RequiredSender(const QString& targetText,
                                           const QList<QHostAddress>& localBroadcasts) {
    // Only the strict dotted form counts: "10.1" or " 10.0.0.1" are host names to the resolver.
    static const QRegularExpression dotted(QStringLiteral(R"(^\d{1,3}(\.\d{1,3}){3}$)"));
    if (!dotted.match(targetText).hasMatch())
        return std::nullopt;
    const QHostAddress target(targetText);
    if (target.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    if (target == QHostAddress(QHostAddress::AnyIPv4) ||
        target == QHostAddress(QHostAddress::Broadcast) || target.isMulticast() ||
        localBroadcasts.contains(target))
        return std::nullopt;
    return target;
}

QList<QHostAddress> LocalBroadcastAddresses() {
    QList<QHostAddress> result;
    const auto interfaces = QNetworkInterface::allInterfaces();
    // Entries without a broadcast address, as IPv6 ones are, give a null address and are skipped.
    for (const QNetworkInterface& networkInterface : interfaces)
        for (const QNetworkAddressEntry& entry : networkInterface.addressEntries())
            if (!entry.broadcast().isNull())
                result.append(entry.broadcast());
    return result;
}

} // namespace torvane
