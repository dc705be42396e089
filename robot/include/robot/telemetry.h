// The text the robot sends on every tick, the same on every link.
#pragma once

#include "robot/robot_simulation.h"

#include <string>

namespace torvane::robot {

// "V", "M" and "N" frames back to back, then CR LF so a terminal shows one tick per line;
// the console's decoder skips the line end between frames.
std::string TelemetryLine(const Telemetry& sample);

// The same with the current, temperature and encoder frames (I, T, P) after N.
std::string TelemetryLine(const Telemetry& sample, const MoreTelemetry& more);

} // namespace torvane::robot
