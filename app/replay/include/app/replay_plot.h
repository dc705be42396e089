// The plot a replay is shown in: a plot of its own over the live one's place, so the live
// plot's history goes on growing with the frames received meanwhile and is there again, whole,
// once the replay ends.
#pragma once

#include "app/telemetry_plot.h"

namespace torvane {

class ReplayPlot {
public:
    // Covers `live` with a new plot, anchored as `live` is to `reference` (which it follows in
    // every direction), with the same conversion, threshold and span; `clock` is the replay's.
    ReplayPlot(TelemetryPlot& live, QWidget& reference, TelemetryPlot::Clock clock);
    // Shows the live plot again.
    ~ReplayPlot();
    ReplayPlot(const ReplayPlot&) = delete;
    ReplayPlot& operator=(const ReplayPlot&) = delete;

    TelemetryPlot& Plot() { return *plot_; }

private:
    TelemetryPlot& live_;
    TelemetryPlot* plot_; // the live plot's sibling, deleted with this
};

} // namespace torvane
