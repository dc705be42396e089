#include "app/replay_plot.h"

#include "app/anchors.h"

namespace torvane {

ReplayPlot::ReplayPlot(TelemetryPlot& live, QWidget& reference, TelemetryPlot::Clock clock)
    : live_(live), plot_(new TelemetryPlot(live.parentWidget())) {
    plot_->setObjectName("PlotReplay");
    plot_->SetClock(std::move(clock));
    plot_->SetChannelMap(live.Map());
    plot_->SetBatteryThreshold(live.BatteryThreshold());
    plot_->SetSpan(live.CurrentSpan());
    plot_->setGeometry(live.geometry());
    new Anchors(plot_, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge, &reference,
                reference.size());
    live.hide();
    plot_->show();
}

ReplayPlot::~ReplayPlot() {
    live_.show();
    // Possibly from inside one of the replay plot's own handlers: it goes at the next turn.
    plot_->hide();
    plot_->deleteLater();
}

} // namespace torvane
