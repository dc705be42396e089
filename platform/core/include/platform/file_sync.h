// Syncing an open file's data to the disk, for files rewritten in place where no rename can make
// the change whole. Standard C++ only; sync_file.h adapts it to QFileDevice.
#pragma once

#include <optional>
#include <string>

namespace torvane::platform {

// Has the system write the data of the file open as C runtime descriptor `descriptor` (what
// QFileDevice::handle() gives on every system) to the disk; the system's message when that
// fails.
std::optional<std::string> SyncDescriptorToDisk(int descriptor);

} // namespace torvane::platform
