// The robot program's command line.
#pragma once

#include "robot/endpoint.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>

namespace torvane::robot {

inline constexpr quint16 kDefaultUdpPort = 4210;     // the console's default send port
inline constexpr quint16 kDefaultConsolePort = 9632; // the console's default listen port
inline constexpr double kDefaultRate = 20.0;         // telemetry lines per second
inline constexpr double kMaxRate = 1000.0;
inline constexpr std::uint32_t kDefaultSeed = 1;
inline constexpr unsigned kMaxCommandTimeoutMs = 3'600'000;

struct RobotOptions {
    bool udp = true;
    QHostAddress bindAddress{QHostAddress::LocalHost};
    quint16 udpPort = kDefaultUdpPort; // 0: the system picks a free port
    Endpoint console{QHostAddress(QHostAddress::LocalHost), kDefaultConsolePort};
    bool pty = false;
    QString ptyLink; // empty: no link
    double rate = kDefaultRate;
    std::uint32_t seed = kDefaultSeed;
    bool quiet = false;
    std::chrono::milliseconds commandTimeout{0}; // 0: the motors keep their last set-point
    bool moreChannels = false; // also send current (I), temperature (T) and encoder (P)
    bool heat = false;         // start with the heater fault on (implies moreChannels)

    std::chrono::nanoseconds TickInterval() const;
};

struct ParsedOptions {
    enum class Outcome { Run, Help, Version, Error };

    Outcome outcome = Outcome::Run;
    RobotOptions options;
    QString text; // the help or version text, or what is wrong with the command line
};

// Reads the arguments, the program name first. Never exits and prints nothing.
ParsedOptions ParseRobotOptions(const QStringList& arguments);

} // namespace torvane::robot
