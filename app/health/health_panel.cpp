#include "app/health_panel.h"

#include "app/display_settings.h"
#include "app/link_health_fields.h"
#include "app/replay_panel.h"
#include "session/console_session.h"

#include <chrono>

namespace torvane {

HealthPanel::HealthPanel(QStatusBar& statusBar, ConsoleSession& live, const ReplayPanel& shown,
                         const DisplaySettings& display)
    : live_(live), shown_(shown), fields_(new LinkHealthFields(statusBar)) {
    // "Set" changes when a live channel counts as quiet; the replay takes it from ReplayPanel.
    connect(&display, &DisplaySettings::Changed, this, [&live](const DisplayValues& values) {
        live.SetStaleAfter(std::chrono::duration_cast<TrafficClock::duration>(values.staleAfter));
    });
}

// The links shown, and while a replay takes their fields, the live ones beside them: a live link
// going stale or lost is seen whatever is shown.
void HealthPanel::Show() {
    const TrafficPipeline& session = shown_.ShownSession();
    const TrafficTime now = session.Now();
    for (const Link link : {Link::Serial, Link::Udp})
        fields_->Show(link, session.Health(link, now), shown_.Running());
    if (!shown_.Running()) {
        fields_->HideLive();
        return;
    }
    const TrafficTime liveNow = live_.Now();
    fields_->ShowLive(live_.Health(Link::Serial, liveNow), live_.Health(Link::Udp, liveNow));
}

} // namespace torvane

#include "app/moc_health_panel.cpp"
