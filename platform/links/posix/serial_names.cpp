// Serial device names on POSIX systems: paths in the file system.
#include "platform/serial_device.h"

#include <QFileInfo>

namespace torvane::platform {

// QSerialPort opens a relative name under /dev/; the console opens names as typed, so a
// relative name is taken from the working directory like any other path.
QString SerialPortName(const QString& typed) {
    const bool explicitPath =
        typed.startsWith(u'/') || typed.startsWith(u"./") || typed.startsWith(u"../");
    return explicitPath ? typed : QStringLiteral("./") + typed;
}

// A link to nothing (a pulled adapter's /dev/serial/by-id name) is no device.
bool SerialDevicePresent(const QString& typed) {
    return QFileInfo::exists(SerialPortName(typed));
}

QString SerialDeviceLocation(const QString& typed) {
    return QFileInfo(SerialPortName(typed)).canonicalFilePath();
}

} // namespace torvane::platform
