// Which serial device a name stood for when the port was opened, and whether that device is
// there again: the same name and, where the system reported a USB serial number for it, the
// same number, so another adapter that takes the name is not mistaken for it.
#pragma once

#include <QString>

#include <functional>

namespace torvane {

// The USB serial number the system reports now for the device a name stands for; empty when it
// reports none (a pseudo-terminal, a built-in port) or the name names nothing.
using SerialNumberLookup = std::function<QString(const QString& device)>;

// The system's lookup, through QSerialPortInfo: walks the system's list of serial ports, so it
// costs far more than SerialDevicePresent.
QString SystemSerialNumber(const QString& device);

// Whether `device` (as typed, see SerialPortLink::SystemDeviceName) names something now: one
// file-system check.
bool SerialDevicePresent(const QString& device);

struct SerialDeviceIdentity {
    QString device;       // the name as typed
    QString serialNumber; // as reported when the port was opened; empty when none was

    friend bool operator==(const SerialDeviceIdentity&, const SerialDeviceIdentity&) = default;
};

// The identity of the device `device` names now.
SerialDeviceIdentity IdentifySerialDevice(const QString& device,
                                          const SerialNumberLookup& lookup = SystemSerialNumber);

// Whether the identified device is there again as itself: its name names a device and, when a
// serial number was recorded, `lookup` reports the same one. While the name names nothing this
// is one file-system check; `lookup` is asked only when a number was recorded.
bool SerialDeviceIsBack(const SerialDeviceIdentity& identity,
                        const SerialNumberLookup& lookup = SystemSerialNumber);

} // namespace torvane
