// QSerialPort's side of the serial device calls: its handle and Qt's deadlines handed to the
// system's calls (platform/serial_handle.h).
#include "platform/serial_device.h"

#include "platform/serial_handle.h"

#include <QSerialPort>

#include <type_traits>

namespace torvane::platform {
namespace {

// QSerialPort::handle() is a descriptor on POSIX and a HANDLE (a pointer) on Windows.
template <class Handle> std::intptr_t NativeHandle(Handle handle) {
    if constexpr (std::is_pointer_v<Handle>)
        return reinterpret_cast<std::intptr_t>(handle);
    else
        return static_cast<std::intptr_t>(handle);
}

SerialDeadline ToSerialDeadline(const QDeadlineTimer& deadline) {
    if (deadline.isForever())
        return SerialDeadline::max();
    return std::chrono::steady_clock::now() + deadline.remainingTimeAsDuration();
}

} // namespace

bool LockSerialDevice(QSerialPort& port) {
    return LockSerialHandle(NativeHandle(port.handle()));
}

void DrainSerialOutput(QSerialPort& port, QDeadlineTimer deadline) {
    DrainSerialHandle(NativeHandle(port.handle()), ToSerialDeadline(deadline));
}

std::size_t WriteSerialNow(QSerialPort& port, std::string_view bytes) {
    return WriteSerialHandleNow(NativeHandle(port.handle()), bytes);
}

} // namespace torvane::platform
