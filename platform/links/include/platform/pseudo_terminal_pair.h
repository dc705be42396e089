// A pseudo-terminal pair for the far end of a serial link (POSIX systems only): the simulated
// robot's line, and the tests'.
#pragma once

#include <QString>

struct termios;

namespace torvane::platform {

struct PseudoTerminalPair {
    int master = -1;
    int slave = -1;
    QString path; // the slave side, e.g. /dev/pts/3
};

// Opens a pair, with `settings` on the line when given. A number whose last user's serial lock
// file is still there (SerialLockFilePresent) would be refused to QSerialPort for a moment:
// such a pair is passed over, kept open until another is had so that the next has another
// number. False with errno set when no pair can be had.
bool OpenPseudoTerminalPair(PseudoTerminalPair& pair, const termios* settings = nullptr);

} // namespace torvane::platform
