// Work that the window's first frame need not wait for: it runs once that frame is drawn.
#pragma once

#include <functional>

class QWidget;

namespace torvane {

// Runs `work` at the turn of the event loop after the first paint of `window`, so that frame
// is on the screen before the work starts. Nothing runs if the window goes first.
void RunOnceDrawn(QWidget& window, std::function<void()> work);

} // namespace torvane
