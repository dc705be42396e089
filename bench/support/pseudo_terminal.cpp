#include "support/pseudo_terminal.h"

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace torvane::bench {

namespace {
// A stalled line is a failed run, not a reason to hang.
constexpr std::chrono::milliseconds kStallLimit{5000};
} // namespace

PseudoTerminal::PseudoTerminal() {
    int slave = -1;
    char name[256] = {};
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&master_, &slave, name, &raw, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // The console must be the slave side's only user, as with a real device.
    ::close(slave);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    slavePath_ = QString::fromLocal8Bit(name);
}

PseudoTerminal::~PseudoTerminal() {
    if (master_ >= 0)
        ::close(master_);
}

bool PseudoTerminal::WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(master_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN)
            return false;
        pollfd request{master_, POLLOUT, 0};
        if (::poll(&request, 1, static_cast<int>(kStallLimit.count())) <= 0)
            return false;
    }
    return true;
}

} // namespace torvane::bench
