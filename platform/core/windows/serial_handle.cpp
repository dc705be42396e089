// The serial link's system calls on Windows. QSerialPort opens the device for overlapped I/O and
// for this program alone.
#include "platform/serial_handle.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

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

// Bytes the driver still holds to send; nullopt when the handle is no communications device.
std::optional<DWORD> OutputQueued(HANDLE handle) {
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(handle, &errors, &status))
        return std::nullopt;
    return status.cbOutQue;
}

// A write the driver pended: the request and its bytes live until the driver is done with them,
// and are freed by the completion routine, which the issuing thread runs in an alertable wait
// (Qt's event loop waits alertably: QSerialPort's own writes complete the same way).
struct HandedWrite {
    OVERLAPPED request{}; // first, so the completion routine's OVERLAPPED* is the whole
    HANDLE handle = nullptr;
    std::string bytes;
};

// Bytes handed to each device and not yet done, per thread (completion routines run on the
// thread that wrote).
thread_local std::unordered_map<HANDLE, std::size_t> handedBytes;

void CALLBACK WriteDone(DWORD, DWORD, LPOVERLAPPED request) {
    const std::unique_ptr<HandedWrite> write(reinterpret_cast<HandedWrite*>(request));
    const auto pending = handedBytes.find(write->handle);
    if (pending == handedBytes.end())
        return;
    pending->second -= std::min(pending->second, write->bytes.size());
    if (pending->second == 0)
        handedBytes.erase(pending);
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

// A write the driver cannot finish at once (a USB serial adapter pends nearly every one) is
// left pending with its own copy of the bytes rather than cancelled: the driver has taken them
// and sends them in order. While one is pending nothing more is handed over here, so the
// caller's own queue (QSerialPort's, which the driver also serves in order) holds the rest and
// the bytes in flight stay bounded.
std::size_t WriteSerialHandleNow(std::intptr_t handle, std::string_view bytes) {
    if (bytes.empty() || handedBytes.contains(Native(handle)))
        return 0;
    auto write = std::make_unique<HandedWrite>();
    write->handle = Native(handle);
    write->bytes.assign(bytes.substr(0, MAXDWORD));
    // At the end for a file (the tests' stand-in); devices ignore the offset.
    write->request.Offset = MAXDWORD;
    write->request.OffsetHigh = MAXDWORD;
    if (!::WriteFileEx(write->handle, write->bytes.data(), static_cast<DWORD>(write->bytes.size()),
                       &write->request, WriteDone))
        return 0;
    const std::size_t taken = write->bytes.size();
    handedBytes[write->handle] += taken;
    write.release(); // WriteDone frees it
    return taken;
}

} // namespace torvane::platform
