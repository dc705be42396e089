// Windows: a console control handler. The system calls it on a thread of its own; it records the
// request and sets an event object, which QuitSignals waits for from the event loop.
#include "platform/quit_requests.h"

#include "system_message.h"

#include <atomic>
#include <csignal>

#include <windows.h>

namespace torvane::platform {
namespace {

// After a close, log-off or shutdown event the system ends the process once the handler
// returns, or after 5 s at the latest; the handler waits a little less than that for the
// program to finish its cleanup, which removes the handlers.
constexpr DWORD kCleanupWaitMs = 4500;

// Created once and kept for the life of the process: a handler may still be waiting on them
// while the handlers are removed.
HANDLE requestWaiting = nullptr; // auto-reset
HANDLE cleanupDone = nullptr;    // manual-reset
std::atomic<int> waitingRequest{0};
bool installed = false;

int SignalNumberOf(DWORD controlEvent) {
    switch (controlEvent) {
    case CTRL_C_EVENT:
        return SIGINT;
    case CTRL_BREAK_EVENT:
        return SIGBREAK;
    default: // closing the console, logging off, shutting down
        return SIGTERM;
    }
}

BOOL WINAPI RecordQuitRequest(DWORD controlEvent) {
    waitingRequest.store(SignalNumberOf(controlEvent));
    ::SetEvent(requestWaiting);
    if (controlEvent == CTRL_CLOSE_EVENT || controlEvent == CTRL_LOGOFF_EVENT ||
        controlEvent == CTRL_SHUTDOWN_EVENT)
        ::WaitForSingleObject(cleanupDone, kCleanupWaitMs);
    return TRUE;
}

bool CreateEvents() {
    if (requestWaiting == nullptr)
        requestWaiting = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (cleanupDone == nullptr)
        cleanupDone = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return requestWaiting != nullptr && cleanupDone != nullptr;
}

} // namespace

std::optional<std::string> InstallQuitRequestHandlers() {
    if (installed)
        return "console control handlers are already installed";
    if (!CreateEvents())
        return "cannot create an event: " + LastSystemMessage();
    ::ResetEvent(requestWaiting);
    ::ResetEvent(cleanupDone);
    waitingRequest.store(0);
    if (!::SetConsoleCtrlHandler(RecordQuitRequest, TRUE))
        return "cannot install a console control handler: " + LastSystemMessage();
    installed = true;
    return std::nullopt;
}

void RemoveQuitRequestHandlers() {
    if (!installed)
        return;
    installed = false;
    ::SetConsoleCtrlHandler(RecordQuitRequest, FALSE);
    ::SetEvent(cleanupDone);
}

std::intptr_t QuitRequestReadiness() {
    return reinterpret_cast<std::intptr_t>(requestWaiting);
}

std::optional<int> TakeQuitRequest() {
    const int signalNumber = waitingRequest.exchange(0);
    if (signalNumber == 0)
        return std::nullopt;
    return signalNumber;
}

} // namespace torvane::platform
