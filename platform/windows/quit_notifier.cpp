// Windows: the console control handler sets an event object, which Qt waits for.
#include "../quit_notifier.h"

#include <QWinEventNotifier>

#include <windows.h>

namespace torvane::platform {

QObject* WatchQuitRequests(QObject& owner, std::intptr_t readiness, std::function<void()> onReady) {
    auto* notifier = new QWinEventNotifier(reinterpret_cast<HANDLE>(readiness), &owner);
    QObject::connect(notifier, &QWinEventNotifier::activated, &owner,
                     [onReady = std::move(onReady)] { onReady(); });
    return notifier;
}

} // namespace torvane::platform
