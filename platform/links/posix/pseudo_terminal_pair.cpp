/*
 * Opens pseudo-terminal pairs until one has no leftover lock file, holding the rejected ones open
 * meanwhile, and closes those before returning. The caller has to close both descriptors of the
 * pair it gets.
 */
#include "platform/pseudo_terminal_pair.h"

#include "platform/serial_device.h"

#include <array>
#include <cerrno>
#include <vector>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace torvane::platform {
namespace {

// Lock files go a moment after their device is let go of; a few numbers passed over are plenty.
constexpr int kMostPassedOver = 16;

} // namespace

bool OpenPseudoTerminalPair(PseudoTerminalPair& pair, const termios* settings) {
    std::vector<PseudoTerminalPair> passedOver;
    bool opened = false;
    for (int attempt = 0; attempt <= kMostPassedOver && !opened; ++attempt) {
        std::array<char, 256> name{};
        PseudoTerminalPair candidate;
        if (::openpty(&candidate.master, &candidate.slave, name.data(), settings, nullptr) != 0)
            break;
        candidate.path = QString::fromLocal8Bit(name.data());
        // The last of the 17 attempts, number 16, is accepted even with a lock file present.
        if (SerialLockFilePresent(candidate.path) && attempt < kMostPassedOver) {
            passedOver.push_back(candidate);
            continue;
        }
        pair = candidate;
        opened = true;
    }
    // The closes below may change errno, which the caller reads after a failure.
    const int error = errno;
    for (const PseudoTerminalPair& other : passedOver) {
        ::close(other.master);
        ::close(other.slave);
    }
    errno = error;
    return opened;
}

} // namespace torvane::platform
