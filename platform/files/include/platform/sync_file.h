// Syncing a file's data to the disk, for files rewritten in place where no rename can make the
// change whole. A port to another system implements this for it (see platform/CMakeLists.txt).
#pragma once

#include <QFileDevice>
#include <QString>

#include <optional>

namespace torvane::platform {

// Flushes what Qt still holds and has the system write the file's data to the disk; the
// system's message when that fails or the file is not open.
std::optional<QString> SyncToDisk(QFileDevice& file);

} // namespace torvane::platform
