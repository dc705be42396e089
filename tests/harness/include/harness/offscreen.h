// Widgets render offscreen unless the caller chose a platform.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace torvane::harness {

// Call before the QApplication is built.
inline void UseOffscreenUnlessChosen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace torvane::harness
