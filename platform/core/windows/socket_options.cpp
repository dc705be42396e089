// Socket options through Winsock.
#include "platform/socket_options.h"

#include <winsock2.h>

namespace torvane::platform {
namespace {

bool SetSocketOption(std::intptr_t descriptor, int option, int value) {
    return ::setsockopt(static_cast<SOCKET>(descriptor), SOL_SOCKET, option,
                        reinterpret_cast<const char*>(&value), sizeof value) == 0;
}

} // namespace

bool EnableBroadcast(std::intptr_t descriptor) {
    return SetSocketOption(descriptor, SO_BROADCAST, 1);
}

// Windows puts no cap on SO_RCVBUF that a privileged call would pass.
bool ForceReceiveBuffer(std::intptr_t descriptor, int bytes) {
    return SetSocketOption(descriptor, SO_RCVBUF, bytes);
}

} // namespace torvane::platform
