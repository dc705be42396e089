// Watches the quit requests' readiness (platform/quit_requests.h) from Qt's event loop: a socket
// notifier on the pipe on POSIX, an event notifier on the event object on Windows.
#pragma once

#include <cstdint>
#include <functional>

class QObject;

namespace torvane::platform {

// Calls `onReady` from the event loop each time a request may wait. What watches is a child of
// `owner`, returned so it can be deleted before the handlers are removed.
QObject* WatchQuitRequests(QObject& owner, std::intptr_t readiness, std::function<void()> onReady);

} // namespace torvane::platform
