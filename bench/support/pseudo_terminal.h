// The robot's end of a serial line: a pseudo-terminal in raw mode whose slave side the console
// opens by path and whose master side a benchmark writes.
#pragma once

#include <QString>

#include <string_view>

namespace torvane::bench {

class PseudoTerminal {
public:
    PseudoTerminal(); // throws std::runtime_error when no pseudo-terminal can be had
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    QString SlavePath() const { return slavePath_; }

    // Writes every byte, waiting for the line to take them; false if it took none for 5 s.
    // Safe to call from one thread other than the one that opened the pair.
    bool WriteAll(std::string_view bytes);

private:
    int master_ = -1;
    QString slavePath_;
};

} // namespace torvane::bench
