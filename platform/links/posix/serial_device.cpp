// The serial link's system calls on POSIX systems.
#include "platform/serial_device.h"

#include <QFileInfo>
#include <QSerialPort>

#include <cerrno>
#include <chrono>
#include <thread>

#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace torvane::platform {
namespace {

constexpr std::chrono::milliseconds kDrainPollInterval{1};

} // namespace

// QSerialPort opens a relative name under /dev/; the console opens names as typed, so a
// relative name is taken from the working directory like any other path.
QString SerialPortName(const QString& typed) {
    const bool explicitPath =
        typed.startsWith(u'/') || typed.startsWith(u"./") || typed.startsWith(u"../");
    return explicitPath ? typed : QStringLiteral("./") + typed;
}

// A link to nothing (a pulled adapter's /dev/serial/by-id name) is no device.
bool SerialDevicePresent(const QString& typed) {
    return QFileInfo::exists(SerialPortName(typed));
}

QString SerialDeviceLocation(const QString& typed) {
    return QFileInfo(SerialPortName(typed)).canonicalFilePath();
}

// QSerialPort's lock file is keyed on the name it was given, and TIOCEXCL does not stop root,
// so a second open through another name (a symlink) would succeed. A lock on the device node
// itself refuses it, whatever the name or the user.
bool LockSerialDevice(QSerialPort& port) {
    return ::flock(static_cast<int>(port.handle()), LOCK_EX | LOCK_NB) == 0;
}

// tcdrain() could block for ever on hung hardware; the output queue is watched instead.
void DrainSerialOutput(QSerialPort& port, QDeadlineTimer deadline) {
    int queued = 0;
    while (::ioctl(static_cast<int>(port.handle()), TIOCOUTQ, &queued) == 0 && queued > 0 &&
           !deadline.hasExpired())
        std::this_thread::sleep_for(kDrainPollInterval);
}

// Straight to the descriptor, which QSerialPort opened non-blocking: QSerialPort's own flush
// takes a full driver queue for a write error.
std::size_t WriteSerialNow(QSerialPort& port, std::string_view bytes) {
    const int fd = static_cast<int>(port.handle());
    std::size_t taken = 0;
    while (taken < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + taken, bytes.size() - taken);
        if (written > 0) {
            taken += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        break; // EAGAIN: the driver is full; anything else: the device failed
    }
    return taken;
}

} // namespace torvane::platform
