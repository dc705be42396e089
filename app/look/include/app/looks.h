// The window's two looks, light and dark, and which one "follow the system" means: the palette
// the system's theme gave the program at start, dark when its window colour is.
#pragma once

#include <QPalette>
#include <QString>

#include <optional>

namespace torvane {

enum class LookChoice { System, Light, Dark };

// "system", "light", "dark" as stored; nullopt for any other text (letter case does not count).
std::optional<LookChoice> LookChoiceFrom(const QString& text);
QString LookChoiceText(LookChoice choice);

bool IsDark(const QPalette& palette);
QPalette LightPalette();
QPalette DarkPalette();

// The palette `choice` gives when the system's own is `system`: the system's when it follows
// the system, otherwise that look's.
QPalette PaletteFor(LookChoice choice, const QPalette& system);

} // namespace torvane
