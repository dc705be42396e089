// Syncing a file to the disk on POSIX systems.
#include "platform/file_sync.h"

#include <cerrno>
#include <system_error>

#include <unistd.h>

namespace torvane::platform {

std::optional<std::string> SyncDescriptorToDisk(int descriptor) {
    if (::fsync(descriptor) != 0)
        return std::system_category().message(errno);
    return std::nullopt;
}

} // namespace torvane::platform
