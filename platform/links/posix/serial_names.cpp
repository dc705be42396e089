// Serial device names on POSIX systems: paths in the file system.
#include "platform/serial_device.h"

#include <QFileInfo>
#include <QStringList>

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

// The folders QSerialPort looks in for a place to keep its lock files, in its order.
bool SerialLockFilePresent(const QString& devicePath) {
    static const QStringList folders{QStringLiteral("/var/lock"),
                                     QStringLiteral("/etc/locks"),
                                     QStringLiteral("/var/spool/locks"),
                                     QStringLiteral("/var/spool/uucp"),
                                     QStringLiteral("/tmp"),
                                     QStringLiteral("/var/tmp"),
                                     QStringLiteral("/var/lock/lockdev"),
                                     QStringLiteral("/run/lock")};
    QString name = devicePath.startsWith(u"/dev/") ? devicePath.mid(5) : devicePath;
    name.replace(u'/', u'_');
    for (const QString& folder : folders)
        if (QFileInfo::exists(folder + QStringLiteral("/LCK..") + name))
            return true;
    return false;
}

} // namespace torvane::platform
