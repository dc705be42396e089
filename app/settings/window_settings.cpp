/*
 * Applies the stored properties to the window and writes them back at most once per object.
 */
#include "app/window_settings.h"

#include "app/error_dialog.h"
#include "text/utf8.h"

#include <QWidget>

#include <iostream>

namespace torvane {

WindowSettings::WindowSettings(QWidget& window) : window_(window), storage_(&window) {
    storage_.SetSessionProperties(QString::fromLatin1(kSessionProperties));
}

void WindowSettings::Restore() {
    const QRect designGeometry = window_.geometry();
    RunGuarded([this] { storage_.RestoreSettings(); });
    // Unchanged geometry skips BringIntoView, which would otherwise enlarge a window smaller than
    // 400 x 300.
    if (window_.geometry() != designGeometry)
        BringIntoView(window_);
}

void WindowSettings::SaveOnce(bool unattended) {
    if (saved_)
        return;
    // Set before saving, so a failed save is neither repeated nor reported twice.
    saved_ = true;
    const SettingsSaveResult saved = storage_.SaveSettings();
    if (saved.Ok())
        return;
    if (unattended)
        std::cerr << Utf8(saved.error) << std::endl;
    else
        ShowStandardError(saved.error);
}

} // namespace torvane
