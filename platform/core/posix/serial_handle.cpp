// The serial link's system calls on POSIX systems.
#include "platform/serial_handle.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace torvane::platform {
namespace {

constexpr std::chrono::milliseconds kDrainPollInterval{5};

bool HasPassed(SerialDeadline deadline) {
    return std::chrono::steady_clock::now() >= deadline;
}

// poll()'s timeout for `deadline`: whole milliseconds rounded up, -1 for no deadline.
int PollTimeout(SerialDeadline deadline) {
    if (deadline == SerialDeadline::max())
        return -1;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1 << 30));
}

bool WaitWritable(int fd, SerialDeadline deadline) {
    pollfd request{fd, POLLOUT, 0};
    for (;;) {
        const int ready = ::poll(&request, 1, PollTimeout(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0 && (request.revents & POLLOUT) != 0;
    }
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

// Written straight to the descriptor: QSerialPort::waitForBytesWritten also reads and raises
// readyRead inside the call, and gives up early once its read buffer is full.
void WriteSerialHandle(std::intptr_t handle, std::string_view bytes, SerialDeadline deadline) {
    const int fd = static_cast<int>(handle);
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN)
            return; // the device failed
        if (!WaitWritable(fd, deadline))
            return; // out of time: the rest is dropped
    }
}

} // namespace torvane::platform
