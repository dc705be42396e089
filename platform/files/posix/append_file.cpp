// Appending to a recording file on POSIX systems.
#include "platform/append_file.h"

#include <QFile>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane::platform {
namespace {

QString SystemMessage(int error) {
    return QString::fromStdString(std::system_category().message(error));
}

} // namespace

AppendFile::~AppendFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<QString> AppendFile::Create(const QString& path) {
    if (fd_ >= 0) {
        ::close(fd_);
        // Cleared before the open below, which may fail: a stale number would be closed again by
        // the destructor, perhaps after another file had taken it.
        fd_ = -1;
    }
    const QByteArray name = QFile::encodeName(path);
    // O_APPEND makes each write start at the current end of the file, so after Append cuts a
    // partial write off, the next one leaves no gap.
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return SystemMessage(errno);
    fd_ = fd;
    size_ = 0;
    return std::nullopt;
}

std::optional<QString> AppendFile::Append(std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (count >= 0) {
            written += static_cast<std::size_t>(count);
            continue;
        }
        if (errno == EINTR)
            continue;
        // Saved because ftruncate may overwrite errno. With size_ at 100 and 30 of 50 bytes
        // written before the disk fills, the file is cut from 130 back to 100, and size_ stays
        // 100.
        const int error = errno;
        if (written > 0) {
            // Should cutting fail too, a reader still takes the file up to its last whole line.
            [[maybe_unused]] const int cut = ::ftruncate(fd_, static_cast<off_t>(size_));
        }
        return SystemMessage(error);
    }
    size_ += static_cast<std::int64_t>(written);
    return std::nullopt;
}

bool AppendFile::StillAt(const QString& path) const {
    struct stat opened {};
    struct stat named {};
    const QByteArray name = QFile::encodeName(path);
    // An inode number is unique only within one file system, so the device must match too.
    return ::fstat(fd_, &opened) == 0 && ::stat(name.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

std::optional<QString> AppendFile::Close() {
    if (fd_ < 0)
        return std::nullopt;
    std::optional<QString> error;
    if (::fdatasync(fd_) != 0)
        error = SystemMessage(errno);
    ::close(fd_);
    fd_ = -1;
    return error;
}

} // namespace torvane::platform
