// Appending to a recording file on Windows.
#include "platform/append_only_file.h"

#include "system_message.h"

#include <windows.h>

namespace torvane::platform {
namespace {

HANDLE Native(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// The volume and the file's index on it: what tells one file from another, whatever its name.
struct FileIdentity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle, &information))
        return std::nullopt;
    return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                        information.nFileIndexLow};
}

// A removed file lives on, nameless, until its last handle closes; on some systems (older
// Windows, Wine) its name still opens it until then.
bool DeletePending(HANDLE handle) {
    FILE_STANDARD_INFO information{};
    return ::GetFileInformationByHandleEx(handle, FileStandardInfo, &information,
                                          sizeof information) &&
           information.DeletePending;
}

} // namespace

AppendOnlyFile::~AppendOnlyFile() {
    if (handle_ != kClosed)
        ::CloseHandle(Native(handle_));
}

// Shared for deleting, so the file can be removed or renamed while it is recorded to, as on
// POSIX; StillAt() then notices.
std::optional<std::string> AppendOnlyFile::Create(const std::filesystem::path& path) {
    if (handle_ != kClosed) {
        ::CloseHandle(Native(handle_));
        handle_ = kClosed;
    }
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return LastSystemMessage();
    handle_ = reinterpret_cast<std::intptr_t>(file);
    size_ = 0;
    return std::nullopt;
}

std::optional<std::string> AppendOnlyFile::Append(std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        DWORD count = 0;
        const auto chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, MAXDWORD));
        if (::WriteFile(Native(handle_), bytes.data() + written, chunk, &count, nullptr) &&
            count > 0) {
            written += count;
            continue;
        }
        const DWORD error = ::GetLastError();
        if (written > 0) {
            // Should cutting fail too, a reader still takes the file up to its last whole line.
            LARGE_INTEGER end{};
            end.QuadPart = size_;
            if (::SetFilePointerEx(Native(handle_), end, nullptr, FILE_BEGIN))
                ::SetEndOfFile(Native(handle_));
        }
        return SystemMessage(error == ERROR_SUCCESS ? ERROR_HANDLE_DISK_FULL : error);
    }
    size_ += static_cast<std::int64_t>(written);
    return std::nullopt;
}

bool AppendOnlyFile::StillAt(const std::filesystem::path& path) const {
    // No access asked for: only the file's identity is read. A file being deleted cannot be
    // opened at all.
    const HANDLE named =
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE || DeletePending(Native(handle_))) {
        if (named != INVALID_HANDLE_VALUE)
            ::CloseHandle(named);
        return false;
    }
    const std::optional<FileIdentity> namedIdentity = IdentityOf(named);
    ::CloseHandle(named);
    const std::optional<FileIdentity> openedIdentity = IdentityOf(Native(handle_));
    return namedIdentity && openedIdentity && *namedIdentity == *openedIdentity;
}

std::optional<std::string> AppendOnlyFile::Close() {
    if (handle_ == kClosed)
        return std::nullopt;
    std::optional<std::string> error;
    if (!::FlushFileBuffers(Native(handle_)))
        error = LastSystemMessage();
    ::CloseHandle(Native(handle_));
    handle_ = kClosed;
    return error;
}

} // namespace torvane::platform
