// Socket options the UDP link sets beyond what Qt offers, behind one small interface, on the
// socket's descriptor (QAbstractSocket::socketDescriptor(): an int on POSIX, a SOCKET on
// Windows).
#pragma once

#include <cstdint>

namespace torvane::platform {

// Lets the socket send to broadcast addresses. False when the system refuses.
bool EnableBroadcast(std::intptr_t descriptor);

// Asks for a receive buffer of `bytes` past the system's ordinary cap where the system allows
// that (Linux, for a privileged process; Windows, which has no such cap). False otherwise: the
// caller then asks through Qt.
bool ForceReceiveBuffer(std::intptr_t descriptor, int bytes);

} // namespace torvane::platform
