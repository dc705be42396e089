// The console window's look as designed: its first place on the screen, the font, the status
// bar's height, captions sized to the font in use, and the controls anchored to grow with it.
#pragma once

class QMainWindow;

namespace Ui {
class TFMain;
}

namespace torvane {

void ApplyDesignLook(QMainWindow& window, Ui::TFMain& controls);

} // namespace torvane
