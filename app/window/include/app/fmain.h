// The console window: owns the console session and the settings store, builds the panel of each
// feature in one block and tears them down in reverse. The widgets connect to their panels; the
// window keeps only the handlers it runs itself (its lifecycle, "Replay...", the show step's).
#pragma once

#include "app/display_settings.h"
#include "app/recording_files.h"
#include "app/window_settings.h"
#include "session/console_session.h"
#include "session/session_replay.h"

#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>

namespace Ui {
class TFMain;
}

namespace torvane {

class ChannelsPanel;
class SequencePanel;
class DisplaySettingsForm;
class GamepadLink;
class HealthPanel;
class LinksPanel;
class McapExportControl;
class MotionControl;
class MotionPanel;
class ReadoutsPanel;
class RecordControl;
class ReplayBar;
class ReplayPanel;
class StatusMessages;
class StreamPanel;
class LiveViewPanel;
class TelemetryPlot;
class TrafficLogPanel;

class TFMain : public QMainWindow {
    Q_OBJECT
public:
    // Builds the controls, runs FormCreate and restores the stored settings.
    explicit TFMain(QWidget* parent = nullptr);
    ~TFMain() override;

    Ui::TFMain& Controls() { return *ui_; }

    // Lifecycle.
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    // The shutdown stage: saves the settings unless a close already did, then ends the session
    // (which closes the serial port). Runs once; also on "Abort" in the error dialog.
    void Shutdown();
    // Quits as the close box does, for a request to quit from the system (SIGTERM, SIGINT,
    // SIGHUP), even while a dialog or a list is open: those close first, the robot is stopped,
    // and a save that fails goes to standard error, not to a dialog that would hold the quit
    // until someone answers it. A save that fails at any other close is shown in the standard
    // dialog.
    void CloseOnQuitRequest();

    // Handlers. An error is shown in the standard dialog where it happens; a handler that
    // returns false met one, and a handler that called it stops there too. The widgets connect
    // to their panels; these are the handlers the window itself runs.
    bool BOpenSerialClick(QObject* sender);
    bool BConfigSetClick(QObject* sender);
    void BReplayClick(QObject* sender);

    // Other methods.
    void ShowSerialState();
    // Listens on the port of "UDP Listen Port" as start-up does; false when the field is out
    // of range, which is reported, true otherwise (the lamp tells whether the bind succeeded).
    bool ListenUDP();
    // Shows the links' health and greys the readouts of quiet channels; runs a few times a
    // second on a timer, never per frame.
    void ShowHealth();
    // Frames of the shown channels handled since start, for diagnostics and measurements.
    std::uint64_t FramesHandled() const;

    // The display settings "Set" stores: BatVoltageConv, BatVoltageTresh and the stale time.
    const DisplaySettings& Display() const { return display_; }
    double BatVoltageConvValue() const { return display_.Values().voltsPerCount; }
    double BatVoltageTreshValue() const { return display_.Values().batteryThreshold; }
    std::chrono::duration<double> StaleAfter() const { return display_.Values().staleAfter; }
    // The session exists from FormCreate until FormDestroy. Commands always go to it.
    ConsoleSession& Session() { return *session_; }
    const ConsoleSession& Session() const { return *session_; }

    // What is shown, live or replayed, comes from the replay panel; see ReplayPanel.
    ReplayPanel& Replaying() { return *replay_; }
    const TrafficPipeline& ShownSession() const;
    TelemetryPlot& ShownPlot();
    SessionReplay* Replay();
    ReplayBar& ReplayStatus();
    // Replays the recording at `path` in place of the live data until it ends; a file that
    // cannot be replayed is shown in the standard dialog.
    bool StartReplay(const QString& path, ReplayPace pace = {});
    void EndReplay();
    // The "Data" page's readouts.
    ReadoutsPanel& Readouts() { return *readouts_; }
    // The "Channels" page, the channel map and the alarms.
    ChannelsPanel& Channels() { return *channels_; }
    // The "Sequences" page and its runner.
    SequencePanel& Sequences() { return *sequences_; }

    // Recording and replay ("Debug" page). The chooser stands in for the file dialogs.
    void SetFileChooser(FileChooser chooser);
    RecordControl& Recording() { return *record_; }
    // Motion (Go, Stop, driving) exists with the session.
    MotionControl& Motion();
    GamepadLink& Gamepad();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildPanels();

    std::unique_ptr<Ui::TFMain> ui_;
    WindowSettings settings_;
    DisplaySettings display_;
    FileChooser fileChooser_;
    std::unique_ptr<ConsoleSession> session_;
    // The feature panels, built in this order and torn down in reverse.
    std::unique_ptr<StatusMessages> statusMessages_;
    std::unique_ptr<ReplayPanel> replay_;
    std::unique_ptr<HealthPanel> health_;
    std::unique_ptr<ReadoutsPanel> readouts_;
    std::unique_ptr<TrafficLogPanel> trafficLog_;
    std::unique_ptr<DisplaySettingsForm> displayForm_;
    std::unique_ptr<MotionPanel> motion_;
    std::unique_ptr<LinksPanel> links_;
    std::unique_ptr<RecordControl> record_;
    std::unique_ptr<ChannelsPanel> channels_;
    std::unique_ptr<SequencePanel> sequences_;
    std::unique_ptr<StreamPanel> stream_;
    std::unique_ptr<LiveViewPanel> liveView_;
    std::unique_ptr<McapExportControl> mcapExport_;
    QTimer healthTimer_;

    bool shown_ = false;
    bool quitRequested_ = false;
    bool shutDown_ = false;
};

} // namespace torvane
