// Syncing a Qt file: Qt's buffer first, then the system's (platform/file_sync.h).
#include "platform/sync_file.h"

#include "platform/file_sync.h"

namespace torvane::platform {

std::optional<QString> SyncToDisk(QFileDevice& file) {
    if (!file.flush())
        return file.errorString();
    const int fd = file.handle();
    if (fd < 0)
        return QString("the file is not open");
    if (const std::optional<std::string> error = SyncDescriptorToDisk(fd))
        return QString::fromStdString(*error);
    return std::nullopt;
}

} // namespace torvane::platform
