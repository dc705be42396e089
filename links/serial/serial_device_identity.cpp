/*
 * Records a serial device as its typed name plus USB serial number, and later tells whether the
 * same device is back. Names go through SystemDeviceName first, so these checks look at the device
 * OpenPort would open.
 */
#include "links/serial_device_identity.h"

#include "links/serial_port_link.h"
#include "platform/serial_device.h"

#include <QSerialPortInfo>

namespace torvane {

QString SystemSerialNumber(const QString& device) {
    // A name may be a link (/dev/serial/by-id/...); the system lists the node it points at.
    const QString location =
        platform::SerialDeviceLocation(SerialPortLink::SystemDeviceName(device));
    if (location.isEmpty())
        return {};
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        if (port.systemLocation() == location)
            return port.serialNumber();
    }
    return {};
}

bool SerialDevicePresent(const QString& device) {
    return platform::SerialDevicePresent(SerialPortLink::SystemDeviceName(device));
}

SerialDeviceIdentity IdentifySerialDevice(const QString& device, const SerialNumberLookup& lookup) {
    return {device, lookup ? lookup(device) : QString()};
}

bool SerialDeviceIsBack(const SerialDeviceIdentity& identity, const SerialNumberLookup& lookup) {
    if (!SerialDevicePresent(identity.device))
        return false;
    // Without a recorded number the name alone decides.
    if (identity.serialNumber.isEmpty())
        return true;
    // Recorded "A1" matches only "A1"; another number, an empty answer or an empty `lookup` gives
    // false.
    return lookup && lookup(identity.device) == identity.serialNumber;
}

} // namespace torvane
