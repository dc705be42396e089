// Why a serial device did not open, in words an operator can act on.
#pragma once

#include <QSerialPort>
#include <QString>

#include <string>

namespace torvane {

// The reason for a failed open of a serial device: Qt's error kind in plain words, or the
// system's own text (Qt's errorString) for kinds without a plainer one.
std::string SerialOpenFailureReason(QSerialPort::SerialPortError error, const QString& systemText);

} // namespace torvane
