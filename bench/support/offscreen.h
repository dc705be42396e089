// Window benchmarks run without a display unless the caller chose a platform.
#pragma once

#include <QtGlobal>

namespace torvane::bench {

// Call before the QApplication is built.
inline void UseOffscreenUnlessChosen() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace torvane::bench
