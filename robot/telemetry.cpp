/*
 * Builds one telemetry line from channel commands written back to back and closed by CR LF, with
 * the further channels added on request.
 */
#include "robot/telemetry.h"

#include "channels/messages.h"

namespace torvane::robot {

std::string TelemetryLine(const Telemetry& sample) {
    return ChannelValueCommand('V', sample.battery) + ChannelValueCommand('M', sample.motor0) +
           ChannelValueCommand('N', sample.motor1) + "\r\n";
}

std::string TelemetryLine(const Telemetry& sample, const MoreTelemetry& more) {
    std::string line = TelemetryLine(sample);
    // Goes in ahead of the two closing bytes, CR and LF, so the longer sample is still a single
    // line.
    line.insert(line.size() - 2, ChannelValueCommand(kCurrentChannel, more.current) +
                                     ChannelValueCommand(kTemperatureChannel, more.temperature) +
                                     ChannelValueCommand(kEncoderChannel, more.encoder));
    return line;
}

} // namespace torvane::robot
