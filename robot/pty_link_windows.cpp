// Windows has no pseudo-terminals: the simulated robot speaks UDP only there. A serial line to
// it would need a virtual COM port pair (a driver), which is left to the operator's system.
#include "robot/pty_link.h"

namespace torvane::robot {

PtyLink::PtyLink(QObject* parent) : QObject(parent) {}

PtyLink::~PtyLink() = default;

QString PtyLink::Open(const QString&) {
    return QStringLiteral("pseudo-terminals exist on POSIX systems only: on Windows the simulated "
                          "robot speaks UDP");
}

void PtyLink::Send(const QByteArray&) {}

void PtyLink::ReadPending() {}

void PtyLink::Close() {}

} // namespace torvane::robot
