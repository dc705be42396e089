// A status bar message that must not be overlooked (a stop that did not go out): shown in red
// until the next message replaces it.
#pragma once

#include <QString>

class QStatusBar;

namespace torvane {

void ShowStatusAlert(QStatusBar& bar, const QString& text);

} // namespace torvane
