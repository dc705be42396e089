// Test stand-ins for the robot's serial device: a pseudo-terminal whose slave side the
// link opens and whose master side the test plays, plus bounded event-loop waits.
#pragma once

#include <QString>

#include <chrono>
#include <string>
#include <string_view>

namespace torvane::testing {

using namespace std::chrono_literals;

// Generous limits: they only bound a failing test, a passing one never waits them out.
constexpr std::chrono::milliseconds kArrivalLimit = 5s;
// How long "nothing more arrives" is watched for.
constexpr std::chrono::milliseconds kQuietPeriod = 100ms;

class PseudoTerminal {
public:
    // Opens a pair with the line in raw mode, like a serial device, and closes the
    // slave side so the link is its only user.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The slave device path, e.g. /dev/pts/3.
    QString Path() const { return path_; }
    int MasterFd() const { return master_; }

    // Writes all bytes from the robot's side; fails the test if that takes too long.
    void Write(std::string_view bytes);
    // Writes what the line takes now without waiting; returns the count taken.
    std::size_t WriteSome(std::string_view bytes);
    // Reads from the robot's side until `count` bytes came or `limit` ran out.
    std::string Read(std::size_t count, std::chrono::milliseconds limit = kArrivalLimit);
    // Everything the robot's side receives within `period`.
    std::string ReadFor(std::chrono::milliseconds period = kQuietPeriod);

    // The robot's side goes away, as when a USB adapter is pulled.
    void CloseMaster();

private:
    int master_ = -1;
    QString path_;
};

} // namespace torvane::testing
