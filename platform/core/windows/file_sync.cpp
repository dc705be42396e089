// Syncing a file to the disk on Windows: the C runtime descriptor's own handle, flushed.
#include "platform/file_sync.h"

#include "system_message.h"

#include <io.h>
#include <windows.h>

namespace torvane::platform {

std::optional<std::string> SyncDescriptorToDisk(int descriptor) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE)
        return SystemMessage(ERROR_INVALID_HANDLE);
    if (!::FlushFileBuffers(handle))
        return LastSystemMessage();
    return std::nullopt;
}

} // namespace torvane::platform
