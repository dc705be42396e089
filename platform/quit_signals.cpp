#include "platform/quit_signals.h"

#include "quit_requests.h"

namespace torvane {

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {}

QString QuitSignals::Install() {
    QString error = platform::InstallQuitRequestHandlers(
        *this, [this](int signalNumber) { emit Received(signalNumber); });
    installed_ = error.isEmpty();
    return error;
}

QuitSignals::~QuitSignals() {
    if (installed_)
        platform::RemoveQuitRequestHandlers();
}

} // namespace torvane
