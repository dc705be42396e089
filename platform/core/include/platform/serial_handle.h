// What the serial link needs from the system beyond Qt, on the open device's own handle (a
// descriptor on POSIX, a HANDLE on Windows, as QSerialPort::handle() gives it). Standard C++
// only; serial_device.h adapts it to QSerialPort.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace torvane::platform {

// When to give up waiting; time_point::max() waits for as long as it takes.
using SerialDeadline = std::chrono::steady_clock::time_point;

// Keeps the open device for this program alone, whatever name another program (or another
// link) opens it by. False when someone holds it already.
bool LockSerialHandle(std::intptr_t handle);

// Waits until the bytes written have left the driver, or until `deadline`.
void DrainSerialHandle(std::intptr_t handle, SerialDeadline deadline);

// Hands as much of `bytes` to the driver as it takes now, never waiting; the number of bytes it
// took. Errors are silent (0): a failed device is reported by the read side. On Windows a write
// the driver pends is taken whole (the driver sends it; its completion is run by an alertable
// wait of the calling thread, such as Qt's event loop), and nothing is taken while one pends.
std::size_t WriteSerialHandleNow(std::intptr_t handle, std::string_view bytes);

} // namespace torvane::platform
