// Socket options the UDP link sets beyond what Qt offers, behind one small interface.
#pragma once

#include <QtGlobal>

namespace torvane::platform {

// Lets the socket send to broadcast addresses. False when the system refuses.
bool EnableBroadcast(qintptr descriptor);

// Asks for a receive buffer of `bytes` past the system's ordinary cap where the system allows
// that (Linux, for a privileged process). False otherwise: the caller then asks through Qt.
bool ForceReceiveBuffer(qintptr descriptor, int bytes);

} // namespace torvane::platform
