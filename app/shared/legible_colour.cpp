#include "app/legible_colour.h"

#include <algorithm>

namespace torvane {
namespace {

constexpr int kDarkBackground = 128; // a window colour darker than this is the dark look
// Lifts a colour made to read on white (lightness about 60 to 100) to read on near black.
constexpr int kLift = 96;
constexpr int kMostLightness = 200;

} // namespace

QColor Legible(const QColor& onLight, const QPalette& background) {
    if (background.color(QPalette::Window).lightness() >= kDarkBackground)
        return onLight;
    const QColor hsl = onLight.toHsl();
    return QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(),
                           std::min(hsl.lightness() + kLift, kMostLightness), hsl.alpha())
        .toRgb();
}

QColor AlertColour(const QPalette& background) {
    return Legible(QColor(0xC0, 0x00, 0x00), background);
}

} // namespace torvane
