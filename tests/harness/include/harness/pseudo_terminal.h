// The robot's end of a serial line: a pseudo-terminal in raw mode whose slave side the console
// (or a serial link under test) opens by path and whose master side the caller plays.
#pragma once

#include <QString>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace torvane::harness {

using namespace std::chrono_literals;

class PseudoTerminal {
public:
    // A stalled line fails a write instead of hanging it.
    static constexpr std::chrono::milliseconds kStallLimit = 5s;

    // Opens a pair with the line in raw mode, like a serial device, and closes the slave side
    // so the console is its only user. Throws std::runtime_error when no pair can be had.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The slave device path, e.g. /dev/pts/3.
    QString Path() const { return path_; }
    int MasterFd() const { return master_; }

    // Writes what the line takes now without waiting; returns the count taken.
    std::size_t WriteSome(std::string_view bytes);
    // Writes every byte, waiting for the line to take them; false when it took none for
    // kStallLimit or the write failed. Safe to call from one thread other than the one that
    // opened the pair.
    bool WriteAll(std::string_view bytes);
    // Reads until `count` bytes came or `limit` ran out.
    std::string Read(std::size_t count, std::chrono::milliseconds limit);
    // Everything that arrives within `period`.
    std::string ReadFor(std::chrono::milliseconds period);

    // The robot's side goes away, as when a USB adapter is pulled.
    void CloseMaster();

private:
    int master_ = -1;
    QString path_;
};

} // namespace torvane::harness
