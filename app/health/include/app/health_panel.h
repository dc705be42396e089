// The health of the links as the window shows it: the status bar's fields for the traffic being
// shown (live or a replay's, marked as such), and during a replay the live links in short
// beside them; with the stale time of the display settings in force for the live session.
#pragma once

#include <QObject>

class QStatusBar;

namespace torvane {

class ConsoleSession;
class DisplaySettings;
class LinkHealthFields;
class ReplayPanel;

class HealthPanel : public QObject {
    Q_OBJECT
public:
    // `live`, `shown` and `display` (not owned) must outlive this.
    HealthPanel(QStatusBar& statusBar, ConsoleSession& live, const ReplayPanel& shown,
                const DisplaySettings& display);

    // Runs a few times a second on the window's timer, never per frame.
    void Show();
    const LinkHealthFields& Fields() const { return *fields_; }

private:
    const ConsoleSession& live_;
    const ReplayPanel& shown_;
    LinkHealthFields* fields_; // the status bar's child
};

} // namespace torvane
