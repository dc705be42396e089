// The "Channels" page and the alarms: every channel seen on either link with its figures and
// settings (editable, saved at once to channels.ini), the alarm list with Acknowledge,
// Acknowledge All and Mute, and the alarm field of the status bar with its audible alert.
// The live alarms watch the live session always, a replay or not: what keeps the operator safe
// never pauses. A replay has alarms of its own, fed with the traffic it shows (ReplayPanel),
// each frame with its own time, so it raises the alarms its recording raised live, at the same
// times (RecordingAlarmFeed, as the MCAP export times them). The table and the alarm list show
// the source being shown; the status bar's alarm field shows the live alarms always and a
// replay's beside them, marked as the replay's. Figures and alarms are drawn at display rate,
// never per frame.
#pragma once

#include "app/alarm_list_model.h"
#include "app/channel_map_store.h"
#include "app/channel_table_model.h"
#include "app/display_settings.h"
#include "channels/alarms.h"
#include "channels/channel_activity.h"
#include "channels/recording_alarm_feed.h"
#include "channels/recording_format.h"
#include "session/traffic.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableView;
class QWidget;

namespace torvane {

class ConsoleSession;
class ElidedLabel;
class ReplayPanel;
class TrafficPipeline;

class ChannelsPanel : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDisplayInterval{200};
    // How long "Mute" silences the alert.
    static constexpr std::chrono::minutes kMuteTime{5};
    // While an alarm is unacknowledged the alert sounds again this often.
    static constexpr std::chrono::seconds kReminderInterval{10};

    struct Widgets {
        QTabWidget& pages;     // the page is added as "Channels"
        QStatusBar& statusBar; // the alarm field is added to it
    };
    // `live`, `shown` and `display` (not owned) must outlive this. The map is read from
    // `mapPath`.
    ChannelsPanel(Widgets widgets, ConsoleSession& live, ReplayPanel& shown,
                  const DisplaySettings& display,
                  const QString& mapPath = QString::fromLatin1(kChannelMapFile));
    ~ChannelsPanel() override;

    // The map every unit shows channels by; listen to its Changed (the plot, the exports).
    ChannelMapStore& Store() { return store_; }

    // The alarms of the traffic shown: the live ones, or a replay's while one runs.
    const Alarms& ShownAlarms() const;
    // The live alarms, watched whatever is shown.
    const Alarms& LiveAlarms() const { return live_->alarms; }
    void AcknowledgeSelected();
    void AcknowledgeAll();
    // Silences the audible alert for kMuteTime; false: sounds again.
    void Mute(bool on);
    // A series hidden from the plot's legend is no longer plotted: the page's "Plot" column
    // says so and shows it again.
    void StopPlotting(char channel);
    // What sounds the alert; QApplication::beep unless set (tests count the calls).
    void SetBeeper(std::function<void()> beeper);

    // Shows the figures and alarms of now; runs on the display timer, tests call it too.
    void ShowNow();

    // The page, and the parts of it; asked for, the page's content is made if it was not yet.
    QWidget& Page();
    ChannelTableModel& Table() { return table_; }
    QTableView& TableView();
    AlarmListModel& AlarmList() { return alarmList_; }
    QTableView& AlarmView();
    QLabel& AlarmField();
    QPushButton& MuteButton();

signals:
    // A live channel went beyond one of its limits (not a replayed one, not a link alarm),
    // as it happens: what a scripted run ends at. `text` names the channel and the limit.
    void LiveLimitAlarmFired(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What is watched of one source of traffic, live or a replay.
    struct Watch {
        explicit Watch(const ChannelMap& map) : alarms(map) {}
        ChannelActivity activity;
        Alarms alarms;
        // A replay's: its links' states come from its recording, not from the display tick's
        // look at their health, so none is missed between ticks however fast it runs.
        std::optional<RecordingAlarmFeed> recorded;
    };

    Watch& Shown() { return replay_ ? *replay_ : *live_; }
    const Watch& Shown() const { return replay_ ? *replay_ : *live_; }
    void AddPage(QTabWidget& pages);
    void BuildContent();
    bool Muted() const;
    void Feed(Watch& watch, const DecodedFrame& frame);
    void WatchLinks(Watch& watch, const TrafficPipeline& session);
    void ShowAlarmField();
    void SoundAlert();
    void ReplayStarted();
    void ReplayEnded();
    void MapChanged(const ChannelMap& map);
    void EditChannel(char letter, const ChannelSettings& settings);
    QString FiredText(const AlarmRecord& record);
    std::chrono::steady_clock::duration StaleAfter() const;

    ConsoleSession& liveSession_;
    ReplayPanel& shown_;
    const DisplaySettings& display_;
    QStatusBar& statusBar_;
    ChannelMapStore store_;
    std::unique_ptr<Watch> live_;
    std::unique_ptr<Watch> replay_;
    std::optional<RecordingWallTime> replayStart_;
    ChannelTableModel table_;
    AlarmListModel alarmList_;
    QWidget* page_ = nullptr;
    QWidget* content_ = nullptr; // made when the page is first shown
    QString problemsText_;       // what the channel map's file got wrong, or empty
    QLabel* problems_ = nullptr;
    QTableView* tableView_ = nullptr;
    QTableView* alarmView_ = nullptr;
    QPushButton* acknowledge_ = nullptr;
    QPushButton* acknowledgeAll_ = nullptr;
    QPushButton* mute_ = nullptr;
    ElidedLabel* alarmField_ = nullptr;
    QTimer timer_;

    std::function<void()> beeper_;
    // Alarms fired so far that the alert sounded for, live and in the replay under way.
    std::uint64_t liveFiresHeard_ = 0;
    std::uint64_t replayFiresHeard_ = 0;
    QElapsedTimer sinceAlert_;
    QDeadlineTimer mutedUntil_;
};

} // namespace torvane
