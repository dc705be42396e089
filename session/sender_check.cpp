/*
 * Turns a typed target into the one host address it names, or into nothing when the text is not
 * dotted IPv4 or the address stands for more than one host.
 */
#include "session/sender_check.h"

#include "links/target_address.h"

#include <QNetworkInterface>

namespace torvane {

std::optional<QHostAddress> RequiredSender(const QString& targetText,
                                           const QList<QHostAddress>& localBroadcasts) {
    // Only the dotted form names one host; any other text goes to the resolver at each send.
    const std::optional<QHostAddress> dotted = DottedIpv4(targetText);
    if (!dotted)
        return std::nullopt;
    const QHostAddress& target = *dotted;
    // A subnet's broadcast address looks like a host's, since the text carries no mask; only the
    // caller's list tells them apart.
    if (target == QHostAddress(QHostAddress::AnyIPv4) ||
        target == QHostAddress(QHostAddress::Broadcast) || target.isMulticast() ||
        localBroadcasts.contains(target))
        return std::nullopt;
    return target;
}

QList<QHostAddress> LocalBroadcastAddresses() {
    QList<QHostAddress> result;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces)
        for (const QNetworkAddressEntry& entry : networkInterface.addressEntries())
            if (!entry.broadcast().isNull())
                result.append(entry.broadcast());
    return result;
}

} // namespace torvane
