// POSIX: SIGINT, SIGTERM and SIGHUP (the terminal or the session going away), through a self-pipe. The signal handler writes the signal's number to a pipe, whose read
// end a socket notifier watches from the event loop.
#include "../quit_requests.h"

#include <QSocketNotifier>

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
QSocketNotifier* notifier = nullptr; // a child of the owner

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

QString InstallQuitRequestHandlers(QObject& owner, std::function<void(int)> onRequest) {
    if (notifier != nullptr)
        return QStringLiteral("signal handlers are already installed");
    if (!OpenPipe()) {
        const int error = errno;
        ClosePipe();
        return QStringLiteral("cannot create a pipe: %1")
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }

    struct sigaction action {};
    action.sa_handler = WriteSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i)
        sigaction(kQuitSignals[i], &action, &previousActions[i]);

    notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, &owner);
    QObject::connect(notifier, &QSocketNotifier::activated, &owner,
                     [onRequest = std::move(onRequest)] {
                         unsigned char byte = 0;
                         if (::read(pipeFds[0], &byte, 1) == 1)
                             onRequest(byte);
                     });
    return {};
}

void RemoveQuitRequestHandlers() {
    if (notifier == nullptr)
        return;
    delete notifier;
    notifier = nullptr;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i)
        sigaction(kQuitSignals[i], &previousActions[i], nullptr);
    ClosePipe();
}

} // namespace torvane::platform
