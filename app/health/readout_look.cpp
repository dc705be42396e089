/*
 * Remembers a readout's tone in a dynamic property on the widget itself and colours the text
 * through its palette, which is touched only when the tone changes.
 */
#include "app/readout_look.h"

#include "app/legible_colour.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>

namespace torvane {
namespace {

const char* const kToneProperty = "readoutTone";

QColor ToneColour(const QLineEdit& readout, ReadoutTone tone) {
    // The colours start from the application's palette, because the readout's own may still carry
    // the colour of an earlier tone.
    const QPalette usual = QApplication::palette(&readout);
    switch (tone) {
    case ReadoutTone::Stale:
        // The grey is borrowed from disabled text; the field itself stays enabled.
        return usual.color(QPalette::Disabled, QPalette::Text);
    case ReadoutTone::Warning:
        return AlertColour(usual);
    case ReadoutTone::Normal:
        break;
    }
    return usual.color(QPalette::Active, QPalette::Text);
}

} // namespace

void ShowReadoutTone(QLineEdit& readout, ReadoutTone tone) {
    if (ShownReadoutTone(readout) == tone)
        return;
    readout.setProperty(kToneProperty, static_cast<int>(tone));
    // The usual tone is the window's own, so a change of look reaches it.
    if (tone == ReadoutTone::Normal) {
        readout.setPalette(QPalette());
        return;
    }
    QPalette palette = readout.palette();
    const QColor colour = ToneColour(readout, tone);
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Text, colour);
    readout.setPalette(palette);
}

ReadoutTone ShownReadoutTone(const QLineEdit& readout) {
    const QVariant tone = readout.property(kToneProperty);
    // A readout that was never given a tone has no such property and counts as normal.
    return tone.isValid() ? static_cast<ReadoutTone>(tone.toInt()) : ReadoutTone::Normal;
}

} // namespace torvane
