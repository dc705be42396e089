// The system's requests to quit (SIGINT and SIGTERM on POSIX; Ctrl+C, Ctrl+Break and closing the
// console, logging off or shutting down on Windows), caught by a handler that only records them.
// Standard C++ only: QuitSignals (quit_signals.h) watches Readiness() from Qt's event loop, and
// one implementation per system is chosen in platform/CMakeLists.txt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace torvane::platform {

// Installs the handlers. Nullopt when they are in place, otherwise what failed. One
// installation at a time.
std::optional<std::string> InstallQuitRequestHandlers();

// Puts back the handlers that were there before the installation.
void RemoveQuitRequestHandlers();

// What becomes ready while a request waits: a descriptor to read on POSIX, an event object to
// wait for on Windows. Valid while the handlers are installed.
std::intptr_t QuitRequestReadiness();

// The signal number of the next request that waits (SIGINT for Ctrl+C, SIGBREAK for Ctrl+Break,
// SIGTERM for the others on Windows), or nullopt when none waits.
std::optional<int> TakeQuitRequest();

} // namespace torvane::platform
