// The serial link's system calls on Windows. QSerialPort opens the device for overlapped I/O and
// for this program alone.
#include "platform/serial_handle.h"

#include <algorithm>
#include <optional>
#include <thread>

#include <windows.h>

namespace torvane::platform {
namespace {

constexpr std::chrono::milliseconds kDrainPollInterval{5};

HANDLE Native(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

bool HasPassed(SerialDeadline deadline) {
    return std::chrono::steady_clock::now() >= deadline;
}

// WaitForSingleObject's timeout for `deadline`: whole milliseconds rounded up.
DWORD WaitTimeout(SerialDeadline deadline) {
    if (deadline == SerialDeadline::max())
        return INFINITE;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1 << 30));
}

// Bytes the driver still holds to send; nullopt when the handle is no communications device.
std::optional<DWORD> OutputQueued(HANDLE handle) {
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(handle, &errors, &status))
        return std::nullopt;
    return status.cbOutQue;
}

// One overlapped write, waited for until `deadline`; what the device took.
DWORD WriteUntil(HANDLE handle, std::string_view bytes, HANDLE done, SerialDeadline deadline) {
    OVERLAPPED request{};
    request.hEvent = done;
    // At the end for a file (the tests' stand-in); devices ignore the offset.
    request.Offset = MAXDWORD;
    request.OffsetHigh = MAXDWORD;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
    DWORD written = 0;
    if (::WriteFile(handle, bytes.data(), size, &written, &request))
        return written;
    if (::GetLastError() != ERROR_IO_PENDING)
        return 0;
    if (::WaitForSingleObject(done, WaitTimeout(deadline)) != WAIT_OBJECT_0)
        ::CancelIoEx(handle, &request);
    // Waits for a cancelled write to end too: its buffer is ours only then. What a cancelled
    // write took is counted all the same.
    ::GetOverlappedResult(handle, &request, &written, TRUE);
    return written;
}

} // namespace

// QSerialPort opens the device without sharing, so no other handle to it can exist: the
// device is this program's alone already, whatever name it is opened by.
bool LockSerialHandle(std::intptr_t) {
    return true;
}

// FlushFileBuffers would wait for the driver too, but for as long as stalled flow control
// holds the bytes back; the output queue is watched up to the deadline instead.
void DrainSerialHandle(std::intptr_t handle, SerialDeadline deadline) {
    for (std::optional<DWORD> queued = OutputQueued(Native(handle));
         queued && *queued > 0 && !HasPassed(deadline); queued = OutputQueued(Native(handle)))
        std::this_thread::sleep_for(kDrainPollInterval);
}

// Written straight to the handle, like on POSIX: an overlapped write that is not done at once
// is cancelled, and what the device took by then counts.
std::size_t WriteSerialHandleNow(std::intptr_t handle, std::string_view bytes) {
    const HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (done == nullptr)
        return 0;
    const SerialDeadline now = std::chrono::steady_clock::now();
    std::size_t taken = 0;
    while (taken < bytes.size()) {
        ::ResetEvent(done);
        const DWORD written = WriteUntil(Native(handle), bytes.substr(taken), done, now);
        if (written == 0)
            break;
        taken += written;
    }
    ::CloseHandle(done);
    return taken;
}

} // namespace torvane::platform
