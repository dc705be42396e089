// The console window: owns the console session and the settings store, shows what the session
// receives, and turns the operator's actions into calls of the session.
#pragma once

#include "app/display_settings.h"
#include "app/ini_prop_storage.h"
#include "app/recording_files.h"
#include "channels/battery_warning.h"
#include "links/link_result.h"
#include "session/console_session.h"
#include "session/session_replay.h"

#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Ui {
class TFMain;
}

namespace torvane {

class GamepadLink;
class LinkHealthFields;
class MotionControl;
class MotionPanel;
class RecordControl;
class ReplayBar;
class ReplayPanel;
class TelemetryPlot;
class TrafficLogFeed;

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
    // returns false met one, and a handler that called it stops there too.
    bool BOpenSerialClick(QObject* sender);
    void BCloseSerialClick(QObject* sender);
    void BSendRawClick(QObject* sender);
    void BUDPSendClick(QObject* sender);
    void BSerialSendClick(QObject* sender);
    bool BConfigSetClick(QObject* sender);
    void BGoClick(QObject* sender);
    void EditSendRawKeyDown(QObject* sender, int key, Qt::KeyboardModifiers shift);
    // Enter in "UDP Listen Port": listens again on the port the field gives.
    void EditUDPPortEnter(QObject* sender);

    // Other methods.
    void ShowSerialState();
    void ShowUDPState();
    // Listens on the port of "UDP Listen Port" as start-up does; false when the field is out
    // of range, which is reported, true otherwise (the lamp tells whether the bind succeeded).
    bool ListenUDP();
    void SendChannelValue(char channel, std::int32_t value);
    void AppendTrafficLog(std::string_view text);
    void HandleFrame(char channel, std::int32_t value, std::int32_t marker);
    // What the window shows of a received chunk and a decoded frame, from the live session or,
    // while one runs, the replay's: the traffic log, the readouts and all else fed per frame.
    void ShowChunk(const ReceivedChunk& chunk);
    void ShowFrame(const DecodedFrame& frame);
    QString TargetAddress() const;

    // The display settings "Set" stores: BatVoltageConv, BatVoltageTresh and the stale time.
    const DisplaySettings& Display() const { return display_; }
    double BatVoltageConvValue() const { return display_.Values().voltsPerCount; }
    double BatVoltageTreshValue() const { return display_.Values().batteryThreshold; }
    std::chrono::duration<double> StaleAfter() const { return display_.Values().staleAfter; }
    // The session exists from FormCreate until FormDestroy.
    ConsoleSession& Session() { return *session_; }
    const ConsoleSession& Session() const { return *session_; }
    // The traffic the window shows: the replay's while one runs, else the live session's.
    // Commands always go to the live session.
    const TrafficPipeline& ShownSession() const;
    ReplayPanel& Replaying() { return *replay_; }

    // Recording and replay ("Debug" page). The chooser stands in for the file dialogs.
    void SetFileChooser(FileChooser chooser);
    RecordControl& Recording() { return *record_; }
    void BReplayClick(QObject* sender);
    // Replays the recording at `path` in place of the live data until it ends; a file that
    // cannot be replayed is shown in the standard dialog.
    bool StartReplay(const QString& path, ReplayPace pace = {});
    // Ends the replay under way; the window shows live data again.
    void EndReplay();
    // The replay under way, or null.
    SessionReplay* Replay();
    ReplayBar& ReplayStatus();
    // The plot being shown: the live one, or a replay's in its place.
    TelemetryPlot& ShownPlot();

    // Motion (Go, Stop, driving) exists with the session.
    MotionControl& Motion();
    GamepadLink& Gamepad();
    // Shows the links' health and greys the readouts of quiet channels; runs a few times a
    // second on a timer, never per frame.
    void ShowHealth();
    // Frames of the shown channels handled since start, for diagnostics and measurements.
    std::uint64_t FramesHandled() const { return framesHandled_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Readouts and the log change once for the chunks handled together, showing the state
    // after the last of them.
    class ChunkScope;
    void ShowTelemetry();
    void ScheduleShowTelemetry();
    void ShowReplaySent(const SentMessage& message);
    void ReplayEnded();
    void ConnectHandlers();
    void ConnectSession();
    void SaveSettingsOnce();
    void NoteIgnoredDatagram(const ReceivedChunk& chunk);
    bool Report(const LinkResult& result);
    std::optional<std::chrono::duration<double>> StaleTimeFromField();
    void ShowReadoutTones(TrafficTime now);
    void NoteBatteryChange(BatteryChange change);
    void StartGamepad();

    std::unique_ptr<Ui::TFMain> ui_;
    torvane::IniPropStorage IniPropStorage;
    std::unique_ptr<ConsoleSession> session_;
    std::unique_ptr<MotionPanel> motion_;
    std::unique_ptr<RecordControl> record_;
    std::unique_ptr<ReplayPanel> replay_;
    FileChooser fileChooser_;
    bool logAtLineStart_ = true;    // the traffic log's received text ends with a line break
    std::string thousandSeparator_; // refused in real-number input

    DisplaySettings display_;
    double BatVoltage = 0.0;
    std::int32_t BatVoltageRaw = 0;

    // Telemetry waiting to be shown at the end of the chunk being decoded.
    struct PendingReadouts {
        bool battery = false;
        std::optional<std::int32_t> m0Speed;
        std::optional<std::int32_t> m1Speed;
        std::optional<QColor> blink;
    } pending_;
    int chunkDepth_ = 0;
    std::uint64_t framesHandled_ = 0;
    bool showTelemetryScheduled_ = false;
    TrafficLogFeed* trafficLog_ = nullptr;     // MemoDebug's child
    LinkHealthFields* healthFields_ = nullptr; // the status bar's child
    QTimer healthTimer_;
    BatteryWarning batteryWarning_;

    bool shown_ = false;
    bool settingsSaved_ = false;
    bool quitRequested_ = false;
    bool shutDown_ = false;
};

} // namespace torvane
