// Reopens a lost serial device when it comes back: the same name and, where the system reported
// one, the same USB serial number (links/serial_device_identity.h).
#pragma once

#include "links/serial_device_identity.h"
#include "links/serial_port_link.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

namespace torvane {

// Looks for the device once per interval while waiting and does nothing in between; a look
// while the device is absent is one file-system check. An attempt that fails (the device is
// there but cannot be opened yet) waits for the next look.
//
// The serial number is asked of the system (a walk of its port list, about 16 ms on the
// development machine) only while reconnecting is on: at the open, or when it is turned on
// while the port is open, which is still the device opened.
class SerialReconnect : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultInterval{1000};

    explicit SerialReconnect(SerialPortLink& link, SerialNumberLookup lookup = SystemSerialNumber,
                             QObject* parent = nullptr);

    // Off by default; turning it off stops waiting.
    void SetEnabled(bool on);
    bool Enabled() const { return enabled_; }

    void SetInterval(std::chrono::milliseconds interval);

    // `device` is about to be opened on purpose: waiting for another device ends.
    void WillOpen(const QString& device);

    // The link has just opened `device` on purpose: remembers which device that is and stops
    // waiting for the one lost before.
    void Opened(const QString& device);

    // The link lost its device: starts waiting for it when enabled and a device was opened;
    // true when it did.
    bool Lost();

    // Stops waiting, and forgets the device so that a later loss has nothing to wait for until
    // the next Opened.
    void Cancel();

    bool Waiting() const { return timer_.isActive(); }
    // The device waited for, or last opened.
    const SerialDeviceIdentity& Identity() const { return identity_; }

signals:
    // The device came back and the link has it open again.
    void Reopened(const QString& device);

private:
    void Look();
    void TakeSerialNumber();

    SerialPortLink& link_;
    SerialNumberLookup lookup_;
    SerialDeviceIdentity identity_;
    bool known_ = false;      // identity_ names a device opened on purpose
    bool identified_ = false; // and its serial number was taken while it was open
    bool enabled_ = false;
    QTimer timer_;
};

} // namespace torvane
