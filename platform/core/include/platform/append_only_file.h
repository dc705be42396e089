// A file that grows by whole appends, for recordings: each append is handed to the system in
// one write, and one that fails is cut off again, so the file only ever ends after a whole
// append. Errors come back as the system's message. Standard C++ only; append_file.h adapts it
// to Qt strings. One implementation per system (see platform/CMakeLists.txt).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace torvane::platform {

class AppendOnlyFile {
public:
    AppendOnlyFile() = default;
    // Closes an open file without syncing it.
    ~AppendOnlyFile();
    AppendOnlyFile(const AppendOnlyFile&) = delete;
    AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

    // Creates the file at `path`, or empties the one there, and opens it; an open file is
    // closed first. The system's message when that fails. Others may read, rename and remove
    // the file while it is open.
    std::optional<std::string> Create(const std::filesystem::path& path);
    bool IsOpen() const { return handle_ != kClosed; }

    // Appends all of `bytes`. When the system takes only part of them (disk full, file size
    // limit) or none, the part is cut off again and the system's message is returned.
    std::optional<std::string> Append(std::string_view bytes);

    // Whether `path` still leads to this open file: false once the file or a folder above it
    // was removed, renamed or replaced. One file-system check.
    bool StillAt(const std::filesystem::path& path) const;

    // Syncs the file's data to the disk and closes it; the system's message when the sync
    // failed (the file is closed all the same).
    std::optional<std::string> Close();

private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed; // a descriptor on POSIX, a HANDLE on Windows
    std::int64_t size_ = 0;          // bytes of whole appends
};

} // namespace torvane::platform
