// What each operating system provides for QuitSignals. One implementation is compiled in,
// chosen in CMakeLists.txt: posix/ for Linux (and, untested, macOS); a port to another
// system adds its own file there.
#pragma once

#include <QString>

#include <functional>

class QObject;

namespace torvane::platform {

// Installs handlers for the requests to quit the system sends a program (SIGINT and SIGTERM
// on POSIX). From then on each request reaches `onRequest`, with its signal number, from the
// event loop of the calling thread and never from inside a handler; what watches for them is
// a child of `owner`. Empty when the handlers are in place, otherwise what failed. One
// installation at a time.
QString InstallQuitRequestHandlers(QObject& owner, std::function<void(int)> onRequest);

// Puts back the handlers that were there before the installation.
void RemoveQuitRequestHandlers();

} // namespace torvane::platform
