/*
 * Brings SIGINT and SIGTERM into Qt's event loop through a pipe: the handler writes the signal
 * number as one byte, the notifier wakes on the read end, and ReadPipe emits it. Pipe and previous
 * actions are static, so one object at a time can hold the handlers.
 */
#include "links/quit_signals.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace torvane {

namespace {

constexpr std::array kQuitSignals = {SIGINT, SIGTERM};

// The handler can reach only what has static storage.
int pipeFds[2] = {-1, -1};
std::array<struct sigaction, kQuitSignals.size()> previousActions{};

extern "C" void WriteSignalToPipe(int signalNumber) {
    // write may change errno under the code the signal interrupted.
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request to quit; losing this one changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {}

QString QuitSignals::Install() {
    if (pipeFds[0] >= 0)
        return QStringLiteral("signal handlers are already installed");
    // Made before the handlers go in, so they have a descriptor to write to. Non-blocking, because
    // a handler stuck on a full pipe would hang the program.
    if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0)
        return QStringLiteral("cannot create a pipe: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));

    struct sigaction action {};
    action.sa_handler = WriteSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i)
        sigaction(kQuitSignals[i], &action, &previousActions[i]);
    installed_ = true;

    notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitSignals::ReadPipe);
    return {};
}

QuitSignals::~QuitSignals() {
    if (!installed_)
        return;
    notifier_.reset();
    // Handlers go back before the pipe closes; otherwise a late signal could write to a closed or
    // reused descriptor.
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i)
        sigaction(kQuitSignals[i], &previousActions[i], nullptr);
    for (int& fd : pipeFds) {
        ::close(fd);
        fd = -1;
    }
}

void QuitSignals::ReadPipe() {
    unsigned char byte = 0;
    // One byte per activation: the notifier fires again while more wait.
    if (::read(pipeFds[0], &byte, 1) == 1)
        emit Received(byte);
}

} // namespace torvane
