/*
 * Turns a look into a full palette, and its stored word into the enum and back. Both built-in
 * looks are plain colour lists that pass through PaletteOf, so they fill the same roles; only the
 * system's palette is handed through as given. The functions keep no state and can be called in
 * any order.
 */
#include "app/looks.h"

#include <QColor>

namespace torvane {
namespace {

constexpr int kDarkLightness = 128; // a window colour darker than this is a dark theme

// Colours chosen for contrast (text on base at least 7:1) in both looks.
struct Colours {
    // The two looks fill these members by position, and all are QColor: a swapped pair would still
    // compile and show up only as wrong colours. A new member needs a value at the same place in
    // both lists.
    QColor window, windowText, base, alternateBase, text, button, buttonText, highlight,
        highlightedText, light, mid, dark, link, toolTipBase, toolTipText, placeholder, disabled;
};

QPalette PaletteOf(const Colours& c) {
    QPalette palette;
    // Without a group argument, setColor fills the active, inactive and disabled groups alike.
    palette.setColor(QPalette::Window, c.window);
    palette.setColor(QPalette::WindowText, c.windowText);
    palette.setColor(QPalette::Base, c.base);
    palette.setColor(QPalette::AlternateBase, c.alternateBase);
    palette.setColor(QPalette::Text, c.text);
    palette.setColor(QPalette::Button, c.button);
    palette.setColor(QPalette::ButtonText, c.buttonText);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Highlight, c.highlight);
    palette.setColor(QPalette::HighlightedText, c.highlightedText);
    palette.setColor(QPalette::Light, c.light);
    palette.setColor(QPalette::Midlight, c.light);
    palette.setColor(QPalette::Mid, c.mid);
    palette.setColor(QPalette::Dark, c.dark);
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Link, c.link);
    palette.setColor(QPalette::ToolTipBase, c.toolTipBase);
    palette.setColor(QPalette::ToolTipText, c.toolTipText);
    palette.setColor(QPalette::PlaceholderText, c.placeholder);
    // Runs after the general colours, which also wrote the disabled group and would otherwise
    // overwrite the dimmed text.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, c.disabled);
    return palette;
}

} // namespace

std::optional<LookChoice> LookChoiceFrom(const QString& text) {
    // Surrounding spaces are dropped too, so " Dark " reads as dark. The words must stay the same
    // as those LookChoiceText writes, or a stored look would not be read back.
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("system"))
        return LookChoice::System;
    if (word == QLatin1String("light"))
        return LookChoice::Light;
    if (word == QLatin1String("dark"))
        return LookChoice::Dark;
    return std::nullopt;
}

QString LookChoiceText(LookChoice choice) {
    switch (choice) {
    case LookChoice::Light:
        return QStringLiteral("light");
    case LookChoice::Dark:
        return QStringLiteral("dark");
    case LookChoice::System:
        break;
    }
    return QStringLiteral("system");
}

bool IsDark(const QPalette& palette) {
    // Lightness runs from 0 to 255, midway between the strongest and weakest channel.
    // DarkPalette's window (0x2B, 0x2B, 0x2E) gives about 44 and is dark, LightPalette's 0xEF
    // gives 239 and is not; exactly 128 counts as light.
    return palette.color(QPalette::Window).lightness() < kDarkLightness;
}

QPalette LightPalette() {
    return PaletteOf({QColor(0xEF, 0xEF, 0xEF), Qt::black, Qt::white, QColor(0xF5, 0xF5, 0xF5),
                      Qt::black, QColor(0xE4, 0xE4, 0xE4), Qt::black, QColor(0x30, 0x8C, 0xC6),
                      Qt::white, Qt::white, QColor(0xA0, 0xA0, 0xA0), QColor(0x80, 0x80, 0x80),
                      QColor(0x00, 0x55, 0xB0), QColor(0xFF, 0xFF, 0xDC), Qt::black,
                      QColor(0x70, 0x70, 0x70), QColor(0x78, 0x78, 0x78)});
}

QPalette DarkPalette() {
    // Same order as in LightPalette. The base (0x1C) is darker than the window (0x2B), so input
    // fields look sunken, while buttons (0x3A) stand out lighter.
    return PaletteOf({QColor(0x2B, 0x2B, 0x2E), QColor(0xEC, 0xEC, 0xEC), QColor(0x1C, 0x1C, 0x1E),
                      QColor(0x26, 0x26, 0x29), QColor(0xEC, 0xEC, 0xEC), QColor(0x3A, 0x3A, 0x3E),
                      QColor(0xEC, 0xEC, 0xEC), QColor(0x3D, 0x8E, 0xD9), Qt::white,
                      QColor(0x4A, 0x4A, 0x50), QColor(0x5A, 0x5A, 0x60), QColor(0x14, 0x14, 0x16),
                      QColor(0x7C, 0xB8, 0xFF), QColor(0x3A, 0x3A, 0x3E), QColor(0xEC, 0xEC, 0xEC),
                      QColor(0x9A, 0x9A, 0x9A), QColor(0x8A, 0x8A, 0x8A)});
}

QPalette PaletteFor(LookChoice choice, const QPalette& system) {
    switch (choice) {
    case LookChoice::Light:
        return LightPalette();
    case LookChoice::Dark:
        return DarkPalette();
    case LookChoice::System:
        break;
    }
    // Reached for System, and for a value outside the enum, which therefore also follows the
    // system.
    return system;
}

} // namespace torvane
