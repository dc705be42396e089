// Appending to a recording file on POSIX systems.
#include "platform/append_only_file.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane::platform {
namespace {

std::string SystemMessage(int error) {
    return std::system_category().message(error);
}

// The handle is the descriptor.
int Descriptor(std::intptr_t handle) {
    return static_cast<int>(handle);
}

} // namespace

AppendOnlyFile::~AppendOnlyFile() {
    if (handle_ != kClosed)
        ::close(Descriptor(handle_));
}

std::optional<std::string> AppendOnlyFile::Create(const std::filesystem::path& path) {
    if (handle_ != kClosed) {
        ::close(Descriptor(handle_));
        // Reset before the open below, so that if it fails the object counts as closed and the
        // destructor doesn't close the old descriptor number again.
        handle_ = kClosed;
    }
    // O_APPEND puts each write at the file's current end, so after a cut the next append continues
    // there without a seek.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return SystemMessage(errno);
    handle_ = fd;
    size_ = 0;
    return std::nullopt;
}

std::optional<std::string> AppendOnlyFile::Append(std::string_view bytes) {
    std::size_t written = 0;
    // A write may take only part of the bytes, so the rest is offered again; empty input makes no
    // system call and succeeds.
    while (written < bytes.size()) {
        const ssize_t count =
            ::write(Descriptor(handle_), bytes.data() + written, bytes.size() - written);
        if (count >= 0) {
            written += static_cast<std::size_t>(count);
            continue;
        }
        if (errno == EINTR)
            continue;
        // Kept now because ftruncate() may overwrite errno.
        const int error = errno;
        // With size_ at 100, if 30 of 50 bytes go in and the next write fails, the file is cut
        // from 130 back to 100.
        if (written > 0) {
            // Should cutting fail too, a reader still takes the file up to its last whole line.
            [[maybe_unused]] const int cut =
                ::ftruncate(Descriptor(handle_), static_cast<off_t>(size_));
        }
        return SystemMessage(error);
    }
    // Moves only after a whole append, which keeps it usable as the length to cut back to.
    size_ += static_cast<std::int64_t>(written);
    return std::nullopt;
}

// Device and inode together identify a file, whatever its name; stat() follows symbolic links, so
// a link to the open file counts too.
bool AppendOnlyFile::StillAt(const std::filesystem::path& path) const {
    struct stat opened {};
    struct stat named {};
    return ::fstat(Descriptor(handle_), &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

std::optional<std::string> AppendOnlyFile::Close() {
    if (handle_ == kClosed)
        return std::nullopt;
    std::optional<std::string> error;
    if (::fdatasync(Descriptor(handle_)) != 0)
        error = SystemMessage(errno);
    ::close(Descriptor(handle_));
    handle_ = kClosed;
    return error;
}

} // namespace torvane::platform
