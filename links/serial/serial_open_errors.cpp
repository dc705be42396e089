/*
 * Picks a fixed phrase for the error kinds that have one and otherwise passes on the system's
 * text, so the reason is never empty.
 */
#include "links/serial_open_errors.h"

#include "text/utf8.h"

namespace torvane {

std::string SerialOpenFailureReason(QSerialPort::SerialPortError error, const QString& systemText) {
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return "no such device";
    case QSerialPort::PermissionError:
        return "access refused, or another program has it open";
    case QSerialPort::ResourceError: // our own exclusive hold was refused
        return "another program has it open";
    case QSerialPort::UnsupportedOperationError:
        return "not a serial port";
    default:
        break;
    }
    if (systemText.isEmpty())
        return "the system gave no reason";
    // Lower case like the fixed phrases: "Input/output error" becomes "input/output error".
    return Utf8(systemText.toLower());
}

} // namespace torvane
