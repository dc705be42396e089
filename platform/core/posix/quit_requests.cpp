// POSIX: SIGINT, SIGTERM and SIGHUP (the terminal or the session going away), through a
// self-pipe. The signal handler writes the signal's number to a pipe, whose read
// end is the readiness QuitSignals watches from the event loop.
#include "platform/quit_requests.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace torvane::platform {

namespace {

constexpr std::array kQuitSignals = {SIGINT, SIGTERM, SIGHUP};

// The handler can reach only what has static storage.
int pipeFds[2] = {-1, -1};
std::array<struct sigaction, kQuitSignals.size()> previousActions{};
bool installed = false;

extern "C" void WriteSignalToPipe(int signalNumber) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request to quit; losing this one changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = savedErrno;
}

// pipe2() would do this in one call, but macOS lacks it.
bool OpenPipe() {
    if (::pipe(pipeFds) != 0)
        return false;
    for (const int fd : pipeFds) {
        if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0 ||
            ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
            return false;
    }
    return true;
}

void ClosePipe() {
    for (int& fd : pipeFds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace

std::optional<std::string> InstallQuitRequestHandlers() {
    if (installed)
        return "signal handlers are already installed";
    if (!OpenPipe()) {
        const int error = errno;
        ClosePipe();
        return std::string("cannot create a pipe: ") + std::strerror(error);
    }

    struct sigaction action {};
    action.sa_handler = WriteSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i)
        sigaction(kQuitSignals[i], &action, &previousActions[i]);
    installed = true;
    return std::nullopt;
}

void RemoveQuitRequestHandlers() {
    if (!installed)
        return;
    installed = false;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i)
        sigaction(kQuitSignals[i], &previousActions[i], nullptr);
    ClosePipe();
}

std::intptr_t QuitRequestReadiness() {
    return pipeFds[0];
}

std::optional<int> TakeQuitRequest() {
    unsigned char byte = 0;
    if (pipeFds[0] >= 0 && ::read(pipeFds[0], &byte, 1) == 1)
        return byte;
    return std::nullopt;
}

} // namespace torvane::platform
