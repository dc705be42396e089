// The recording file's Qt side: paths and messages as Qt strings.
#include "platform/append_file.h"

#include "platform/file_system_path.h"

namespace torvane::platform {
namespace {

// An empty optional means success, so it must stay empty here; turned into an empty string it
// would read as a failure.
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
    // Converted as in Create, so the same Qt path is looked up under the name it was opened by.
    return file_.StillAt(FileSystemPath(path));
}

std::optional<QString> AppendFile::Close() {
    return ToQString(file_.Close());
}

} // namespace torvane::platform
