// Syncing a file to the disk on POSIX systems.
#include "platform/sync_file.h"

#include <cerrno>
#include <system_error>

#include <unistd.h>

namespace torvane::platform {

std::optional<QString> SyncToDisk(QFileDevice& file) {
    if (!file.flush())
        return file.errorString();
    const int fd = file.handle();
    if (fd < 0)
        return QString("the file is not open");
    if (::fsync(fd) != 0)
        return QString::fromStdString(std::system_category().message(errno));
    return std::nullopt;
}

} // namespace torvane::platform
