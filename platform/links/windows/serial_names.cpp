// Serial device names on Windows: COM3 or \\.\COM3, names in the system's device namespace
// rather than files.
#include "platform/serial_device.h"

#include <windows.h>

namespace torvane::platform {
namespace {

const QString kDevicePrefix = QStringLiteral("\\\\.\\");

// "\\.\com3" and "COM3" both name COM3.
QString BareDeviceName(const QString& typed) {
    const QString bare = typed.startsWith(kDevicePrefix) ? typed.mid(kDevicePrefix.size()) : typed;
    return bare.toUpper();
}

} // namespace

// QSerialPort adds the device namespace prefix itself when it is missing.
QString SerialPortName(const QString& typed) {
    return typed;
}

// The device namespace lists only the ports that exist now (an unplugged adapter's port is
// gone); a lookup there opens nothing.
bool SerialDevicePresent(const QString& typed) {
    const std::wstring name = BareDeviceName(typed).toStdWString();
    wchar_t target[MAX_PATH];
    return !name.empty() && ::QueryDosDeviceW(name.c_str(), target, MAX_PATH) != 0;
}

QString SerialDeviceLocation(const QString& typed) {
    return SerialDevicePresent(typed) ? kDevicePrefix + BareDeviceName(typed) : QString();
}

// Ports are kept by an exclusive open, with no lock files.
bool SerialLockFilePresent(const QString&) {
    return false;
}

} // namespace torvane::platform
