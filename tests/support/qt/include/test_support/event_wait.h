// The shared bounded waits on the event loop, by the names the tests use.
#pragma once

#include "harness/event_wait.h"

namespace torvane::testing {

using harness::kWaitLimit;
using harness::ProcessEventsFor;
using harness::WaitUntil;
using namespace std::chrono_literals;

} // namespace torvane::testing
