// The plot's drawing area: QCustomPlot, less the drawing its constructor queues. That one draws
// the empty plot at no size; the first show draws it at its size anyway (at its first resize),
// so both came before the window's first frame, each a whole plot.
#pragma once

#include <qcustomplot.h>

namespace torvane {

class PlotView : public QCustomPlot {
public:
    explicit PlotView(QWidget* parent = nullptr);
};

} // namespace torvane
