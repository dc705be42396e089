/*
 * Builds a standard path from a Qt one in the platform's native character width, chosen at compile
 * time.
 */
#include "platform/file_system_path.h"

#include <QFile>

namespace torvane::platform {

std::filesystem::path FileSystemPath(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace torvane::platform
