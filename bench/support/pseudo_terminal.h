// Forwarding header: the benchmarks' name for the shared pseudo-terminal of
// harness/pseudo_terminal.h.
#pragma once

#include "harness/pseudo_terminal.h"

namespace torvane::bench {

class PseudoTerminal : public harness::PseudoTerminal {
public:
    QString SlavePath() const { return Path(); }
};

} // namespace torvane::bench
