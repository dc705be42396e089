// The window's stored settings (config.ini): restored once the window is built, saved once when
// it closes or goes, whichever comes first.
#pragma once

#include "app/ini_prop_storage.h"

class QWidget;

namespace torvane {

class WindowSettings {
public:
    explicit WindowSettings(QWidget& window);

    // Applies the stored values to the window and its controls. A file that cannot be read is
    // shown in the standard dialog and applies nothing. A stored place on a screen that is gone,
    // or numbers out of range, must not hide the window or shrink it to nothing: such a window is
    // brought into view. The design place is the window's own and stays as it is.
    void Restore();

    // Saves the first time it is called and never again. A save that fails is shown in the
    // standard dialog, or printed on standard error when `unattended` (the system asked the
    // console to quit, or the window is going): nobody need be at the screen to answer then.
    void SaveOnce(bool unattended);

private:
    QWidget& window_;
    IniPropStorage storage_;
    bool saved_ = false;
};

} // namespace torvane
