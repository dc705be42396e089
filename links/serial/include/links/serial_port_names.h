// Serial device names: the Windows naming rule of the "Serial Port" field, and the
// ports this machine offers as completions for that field.
#pragma once

#include <QString>
#include <QStringList>

namespace torvane {

// The Windows device a typed name stands for: "COM<n>" (any letter case, n not 0)
// becomes "\\.\COM<n>", and "/dev/ttyS<n>" (any letter case, n not -1) becomes
// "\\.\COM<n+1>", with numbers read by ParseIntOr; every other name is kept as typed.
// A pure function, so the rule is testable on every platform.
QString WindowsDeviceName(const QString& device);

// The system locations of the serial ports present now, sorted, each once.
QStringList AvailableSerialPortNames();

} // namespace torvane
