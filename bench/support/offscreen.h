// Forwarding header: the benchmarks' name for harness/offscreen.h.
#pragma once

#include "harness/offscreen.h"

namespace torvane::bench {

using harness::UseOffscreenUnlessChosen;

} // namespace torvane::bench
