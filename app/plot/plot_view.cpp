#include "app/plot_view.h"

#include <QCoreApplication>

namespace torvane {

PlotView::PlotView(QWidget* parent) : QCustomPlot(parent) {
    // The constructor's queued replot is the only call posted to the new plot. With the flag
    // cleared, a later queued replot is queued again rather than taken as already waiting.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    mReplotQueued = false;
}

} // namespace torvane
