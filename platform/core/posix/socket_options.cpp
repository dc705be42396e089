// Socket options on POSIX systems.
#include "platform/socket_options.h"

#include <sys/socket.h>

namespace torvane::platform {

// Without SO_BROADCAST the kernel refuses to send to a broadcast address, failing with EACCES.
bool EnableBroadcast(std::intptr_t descriptor) {
    const int enable = 1;
    return ::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_BROADCAST, &enable,
                        sizeof enable) == 0;
}

// An unprivileged process gets EPERM here, so false is an ordinary outcome on Linux too.
bool ForceReceiveBuffer(std::intptr_t descriptor, int bytes) {
#ifdef SO_RCVBUFFORCE
    // Root (CAP_NET_ADMIN) may pass net.core.rmem_max.
    return ::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_RCVBUFFORCE, &bytes,
                        sizeof bytes) == 0;
#else
    // The casts only mark the parameters as used, as this branch makes no system call.
    static_cast<void>(descriptor);
    static_cast<void>(bytes);
    return false;
#endif
}

} // namespace torvane::platform
