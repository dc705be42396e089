// Which UDP senders the console decodes, given the "UDP Send IP" text.
//
// When the console targets one robot by its dotted IPv4 address, datagrams from any other
// address are not decoded, so a stray host cannot feed false readings. A broadcast target,
// 0.0.0.0 or a host name leaves every sender accepted.
#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

namespace torvane {

// The only sender to accept, or nullopt when every sender is accepted.
// `localBroadcasts` are the broadcast addresses of this machine's interfaces.
std::optional<QHostAddress> RequiredSender(const QString& targetText,
                                           const QList<QHostAddress>& localBroadcasts);

// The broadcast addresses of this machine's IPv4 interfaces.
QList<QHostAddress> LocalBroadcastAddresses();

} // namespace torvane
