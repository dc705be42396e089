/*
 * Plays the far end of a serial line through the master descriptor of a pseudo-terminal. The
 * descriptor is non-blocking, so waiting happens only in poll, under a deadline. The constructor
 * opens it and CloseMaster gives it up, after which master_ is -1.
 */
#include "harness/pseudo_terminal.h"

#include "platform/pseudo_terminal_pair.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace torvane::harness {

namespace {

bool WaitFor(int fd, short events, const QDeadlineTimer& deadline) {
    pollfd request{fd, events, 0};
    // An expired deadline leaves 0, so poll still reports what is ready now without waiting.
    const int ready = ::poll(&request, 1, static_cast<int>(deadline.remainingTime()));
    return ready > 0 && (request.revents & events) != 0;
}

} // namespace

PseudoTerminal::PseudoTerminal() {
    termios raw{};
    ::cfmakeraw(&raw);
    platform::PseudoTerminalPair pair;
    if (!platform::OpenPseudoTerminalPair(pair, &raw))
        throw std::runtime_error("openpty failed: errno " + std::to_string(errno));
    ::close(pair.slave);
    master_ = pair.master;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    path_ = pair.path;
}

PseudoTerminal::~PseudoTerminal() {
    CloseMaster();
}

void PseudoTerminal::CloseMaster() {
    if (master_ >= 0)
        ::close(master_);
    // Makes a second close, such as the destructor's after an explicit one, do nothing.
    master_ = -1;
}

std::size_t PseudoTerminal::WriteSome(std::string_view bytes) {
    const ssize_t written = ::write(master_, bytes.data(), bytes.size());
    return written > 0 ? static_cast<std::size_t>(written) : 0;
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
        // Each wait starts a fresh kStallLimit, so a long write may take longer in total as long
        // as bytes keep moving.
        if (!WaitFor(master_, POLLOUT, QDeadlineTimer(kStallLimit)))
            return false;
    }
    return true;
}

std::string PseudoTerminal::Read(std::size_t count, std::chrono::milliseconds limit) {
    std::string received;
    const QDeadlineTimer deadline(limit);
    char buffer[4096];
    // `count` ends the loop but does not trim: asked for 10 bytes with 50 waiting, one read may
    // return all 50.
    while (received.size() < count && WaitFor(master_, POLLIN, deadline)) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0)
            received.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break; // no slave side open any more
    }
    return received;
}

std::string PseudoTerminal::ReadFor(std::chrono::milliseconds period) {
    // -1 becomes the largest size_t, a count never reached, so the period or a closed line ends
    // the read.
    return Read(static_cast<std::size_t>(-1), period);
}

} // namespace torvane::harness
