// The recording file's Qt side: paths and messages as Qt strings.
#include "platform/append_file.h"

#include <QFile>

namespace torvane::platform {
namespace {

// The path the system knows `path` by: the local 8-bit name on POSIX, UTF-16 on Windows.
std::filesystem::path FileSystemPath(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

std::optional<QString> ToQString(const std::optional<std::string>& message) {
    if (!message)
        return std::nullopt;
    return QString::fromStdString(*message);
}

} // namespace

std::optional<QString> AppendFile::Create(const QString& path) {
    return ToQString(file_.Create(FileSystemPath(path)));
}

std::optional<QString> AppendFile::Append(std::string_view bytes) {
    return ToQString(file_.Append(bytes));
}

bool AppendFile::StillAt(const QString& path) const {
    return file_.StillAt(FileSystemPath(path));
}

std::optional<QString> AppendFile::Close() {
    return ToQString(file_.Close());
}

} // namespace torvane::platform
