/*
 * Remembers the serial device last opened and, once its link is lost, looks for it on a timer
 * until it is back and can be reopened. Opened records the device, Lost starts the looking, and
 * Cancel or an open port ends it.
 */
#include "session/serial_reconnect.h"

#include <utility>

namespace torvane {

SerialReconnect::SerialReconnect(SerialPortLink& link, SerialNumberLookup lookup, QObject* parent)
    : QObject(parent), link_(link), lookup_(std::move(lookup)) {
    timer_.setInterval(kDefaultInterval);
    connect(&timer_, &QTimer::timeout, this, &SerialReconnect::Look);
}

void SerialReconnect::SetEnabled(bool on) {
    enabled_ = on;
    // Opened skips the identification while this is disabled, so enabling it with the port open
    // catches up here.
    if (!on)
        timer_.stop();
    else if (known_ && !identified_ && link_.Active())
        TakeSerialNumber();
}

void SerialReconnect::SetInterval(std::chrono::milliseconds interval) {
    timer_.setInterval(interval);
}

void SerialReconnect::WillOpen(const QString& device) {
    // Opening another device gives up the wait; for the same one the timer runs on until Opened
    // stops it.
    if (Waiting() && device != identity_.device)
        Cancel();
}

void SerialReconnect::Opened(const QString& device) {
    timer_.stop();
    identity_ = {device, QString()};
    known_ = true;
    identified_ = false;
    if (enabled_)
        TakeSerialNumber();
}

void SerialReconnect::TakeSerialNumber() {
    identity_ = IdentifySerialDevice(identity_.device, lookup_);
    identified_ = true;
}

bool SerialReconnect::Lost() {
    if (!enabled_ || !known_ || link_.Active())
        return false;
    timer_.start();
    return true;
}

void SerialReconnect::Cancel() {
    timer_.stop();
    known_ = false;
}

void SerialReconnect::Look() {
    if (link_.Active()) {
        timer_.stop(); // opened some other way meanwhile
        return;
    }
    if (!SerialDeviceIsBack(identity_, lookup_))
        return;
    link_.SetDevice(identity_.device);
    // A failed open leaves the timer running, so the next tick tries again.
    if (!link_.OpenPort().Ok())
        return;
    timer_.stop();
    emit Reopened(identity_.device);
}

} // namespace torvane

#include "session/moc_serial_reconnect.cpp"
