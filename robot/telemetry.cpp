#include "robot/telemetry.h"

#include "channels/messages.h"

namespace torvane::robot {

std::string TelemetryLine(const Telemetry& sample) {
    return ChannelValueCommand('V', sample.battery) + ChannelValueCommand('M', sample.motor0) +
           ChannelValueCommand('N', sample.motor1) + "\r\n";
}

} // namespace torvane::robot
