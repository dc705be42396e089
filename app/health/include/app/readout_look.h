// How a telemetry readout is drawn: as usual, greyed while its channel is quiet, or in red
// for a warning.
#pragma once

class QLineEdit;

namespace torvane {

enum class ReadoutTone { Normal, Stale, Warning };

void ShowReadoutTone(QLineEdit& readout, ReadoutTone tone);
ReadoutTone ShownReadoutTone(const QLineEdit& readout);

} // namespace torvane
