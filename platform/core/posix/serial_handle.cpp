// The serial link's system calls on POSIX systems.
#include "platform/serial_handle.h"

#include <cerrno>
#include <thread>

#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace torvane::platform {
namespace {

// A stop written just before a close takes a few ms to leave: watched closely.
constexpr std::chrono::milliseconds kDrainPollInterval{1};

bool HasPassed(SerialDeadline deadline) {
    return std::chrono::steady_clock::now() >= deadline;
}

} // namespace

// QSerialPort's lock file is keyed on the name it was given, and TIOCEXCL does not stop root,
// so a second open through another name (a symlink) would succeed. A lock on the device node
// itself refuses it, whatever the name or the user.
bool LockSerialHandle(std::intptr_t handle) {
    return ::flock(static_cast<int>(handle), LOCK_EX | LOCK_NB) == 0;
}

// tcdrain() could block for ever on hung hardware; the output queue is watched instead.
void DrainSerialHandle(std::intptr_t handle, SerialDeadline deadline) {
    int queued = 0;
    while (::ioctl(static_cast<int>(handle), TIOCOUTQ, &queued) == 0 && queued > 0 &&
           !HasPassed(deadline))
        std::this_thread::sleep_for(kDrainPollInterval);
}

// Straight to the descriptor, which QSerialPort opened non-blocking: QSerialPort's own flush
// takes a full driver queue for a write error.
std::size_t WriteSerialHandleNow(std::intptr_t handle, std::string_view bytes) {
    const int fd = static_cast<int>(handle);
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
