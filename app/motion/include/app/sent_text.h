// The status bar's word that a command went out, and by which links: "Go sent by UDP.",
// "Stop sent by UDP and serial.". An operator sees at once that a press did something.
#pragma once

#include <QString>

namespace torvane {

// Empty when it went out on neither link; then the failure speaks instead.
QString SentText(const QString& command, bool byUdp, bool bySerial);

} // namespace torvane
