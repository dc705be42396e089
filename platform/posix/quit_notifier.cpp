// POSIX: the read end of the signal pipe is watched like a socket.
#include "../quit_notifier.h"

#include <QSocketNotifier>

namespace torvane::platform {

QObject* WatchQuitRequests(QObject& owner, std::intptr_t readiness, std::function<void()> onReady) {
    auto* notifier = new QSocketNotifier(readiness, QSocketNotifier::Read, &owner);
    QObject::connect(notifier, &QSocketNotifier::activated, &owner, std::move(onReady));
    return notifier;
}

} // namespace torvane::platform
