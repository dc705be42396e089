/*
 * Joins the platform's quit handlers to Qt: a watcher on their readiness handle takes the recorded
 * request from the event loop and emits it as a signal.
 */
#include "platform/quit_signals.h"

#include "platform/quit_requests.h"
#include "quit_notifier.h"

namespace torvane {

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {}

QString QuitSignals::Install() {
    if (const std::optional<std::string> error = platform::InstallQuitRequestHandlers())
        return QString::fromStdString(*error);
    notifier_ = platform::WatchQuitRequests(*this, platform::QuitRequestReadiness(), [this] {
        if (const std::optional<int> signalNumber = platform::TakeQuitRequest())
            emit Received(*signalNumber);
    });
    return {};
}

QuitSignals::~QuitSignals() {
    // Null when Install never succeeded, so handlers this object did not set are left alone.
    if (notifier_ == nullptr)
        return;
    delete notifier_;
    platform::RemoveQuitRequestHandlers();
}

} // namespace torvane

#include "platform/moc_quit_signals.cpp"
