// Colours that mean something (a link's state, an alarm, a low battery) are chosen dark enough
// to read on the light look's background; on the dark look the same hue is drawn lighter.
#pragma once

#include <QColor>
#include <QPalette>

namespace torvane {

// `onLight` as it is on a light background; lighter, same hue, on a dark one.
QColor Legible(const QColor& onLight, const QPalette& background);

// The window's red for alarms and warnings, legible on `background`.
QColor AlertColour(const QPalette& background);

} // namespace torvane
