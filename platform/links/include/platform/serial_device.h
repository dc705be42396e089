// What the serial link needs from the operating system, behind one small interface: a port to
// another system implements these for it (see platform/CMakeLists.txt).
#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <cstddef>
#include <string_view>

class QSerialPort;

namespace torvane::platform {

// The name to give QSerialPort for a device name as the operator typed it.
QString SerialPortName(const QString& typed);

// Whether a device name names something now; one file-system check, cheap enough to repeat
// every second.
bool SerialDevicePresent(const QString& typed);

// The place the system lists the device under (QSerialPortInfo::systemLocation) for a device
// name, links resolved; empty when the name names nothing.
QString SerialDeviceLocation(const QString& typed);

// Whether the lock file QSerialPort keeps for a device while it is open (LCK..<name> in the
// system's lock folder) is there now. A pseudo-terminal's number is given out again as soon as
// its last user lets go of it, while that user's lock file may stay a moment longer: whoever
// makes pseudo-terminals for a serial link takes another number then, or the link is refused.
bool SerialLockFilePresent(const QString& devicePath);

// Keeps the open device for this program alone, whatever name another program (or another
// link) opens it by. False when someone holds it already.
bool LockSerialDevice(QSerialPort& port);

// Waits until the bytes written have left the driver, or until `deadline`.
void DrainSerialOutput(QSerialPort& port, QDeadlineTimer deadline);

// Hands as much of `bytes` to the driver as it takes now, never waiting; the number of bytes
// it took (0 when it takes none now or the device failed: a failed device is reported by the
// read side).
std::size_t WriteSerialNow(QSerialPort& port, std::string_view bytes);

} // namespace torvane::platform
