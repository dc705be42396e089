#include "robot/pty_link.h"

#include "platform/pseudo_terminal_pair.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace torvane::robot {

namespace {

// Unread bytes beyond this (about 17 telemetry lines) mean nobody is reading.
constexpr int kStaleBacklogBytes = 512;
constexpr std::size_t kReadChunkBytes = 4096;
constexpr std::size_t kDevicePathBytes = 256;

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool AddFlags(int fd, int statusFlags) {
    const int status = fcntl(fd, F_GETFL);
    return status >= 0 && fcntl(fd, F_SETFL, status | statusFlags) == 0 &&
           fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

} // namespace

PtyLink::PtyLink(QObject* parent) : QObject(parent) {}

PtyLink::~PtyLink() {
    Close();
}

QString PtyLink::Open(const QString& linkPath) {
    // A console on this machine opens the line through QSerialPort, which would refuse a
    // number whose last user's lock file is still there.
    platform::PseudoTerminalPair pair;
    if (!platform::OpenPseudoTerminalPair(pair))
        return QStringLiteral("cannot open a pseudo-terminal: %1").arg(SystemError(errno));
    master_ = pair.master;
    slave_ = pair.slave;

    std::array<char, kDevicePathBytes> name{};
    const auto setUp = [&] {
        termios settings{};
        if (tcgetattr(slave_, &settings) != 0)
            return false;
        cfmakeraw(&settings);
        return tcsetattr(slave_, TCSANOW, &settings) == 0 && AddFlags(master_, O_NONBLOCK) &&
               AddFlags(slave_, 0) && ptsname_r(master_, name.data(), name.size()) == 0;
    };
    if (!setUp()) {
        const int error = errno;
        Close();
        return QStringLiteral("cannot set up the pseudo-terminal: %1").arg(SystemError(error));
    }
    devicePath_ = QString::fromLocal8Bit(name.data());

    if (!linkPath.isEmpty()) {
        const QByteArray link = QFile::encodeName(linkPath);
        struct stat existing {};
        if (lstat(link.constData(), &existing) == 0) {
            if (!S_ISLNK(existing.st_mode)) {
                Close();
                return QStringLiteral("%1 exists and is not a symbolic link; not replacing it")
                    .arg(linkPath);
            }
            unlink(link.constData()); // left over from an earlier run
        }
        if (symlink(name.data(), link.constData()) != 0) {
            const int error = errno;
            Close();
            return QStringLiteral("cannot create the link %1: %2")
                .arg(linkPath, SystemError(error));
        }
        linkPath_ = linkPath;
    }

    readNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &PtyLink::ReadPending);
    return {};
}

void PtyLink::Send(const QByteArray& bytes) {
    if (master_ < 0)
        return;
    int unread = 0;
    if (ioctl(slave_, FIONREAD, &unread) == 0 && unread > kStaleBacklogBytes)
        tcflush(slave_, TCIFLUSH);
    // With the terminal's buffer full the rest of the line is lost, as on a real line.
    if (::write(master_, bytes.constData(), static_cast<std::size_t>(bytes.size())) < 0)
        return;
}

void PtyLink::ReadPending() {
    // One read per notification; the notifier fires again while bytes remain.
    std::array<char, kReadChunkBytes> buffer{};
    const ssize_t count = ::read(master_, buffer.data(), buffer.size());
    if (count > 0) {
        emit BytesReceived(QByteArray(buffer.data(), static_cast<qsizetype>(count)));
        return;
    }
    if (count < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // End of file or an error: not expected while the slave side is held open. Stop
    // watching rather than being woken for it again and again.
    readNotifier_->setEnabled(false);
}

void PtyLink::Close() {
    readNotifier_.reset();
    if (!linkPath_.isEmpty()) {
        // Only our own link: another robot may have taken the path over since.
        const QByteArray link = QFile::encodeName(linkPath_);
        std::array<char, kDevicePathBytes> target{};
        const ssize_t length = readlink(link.constData(), target.data(), target.size() - 1);
        if (length > 0 && QString::fromLocal8Bit(target.data(), length) == devicePath_)
            unlink(link.constData());
        linkPath_.clear();
    }
    for (int* fd : {&master_, &slave_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    devicePath_.clear();
}

} // namespace torvane::robot

#include "robot/moc_pty_link.cpp"
