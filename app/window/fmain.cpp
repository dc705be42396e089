#include "app/fmain.h"

#include "app/about_box.h"
#include "app/channels_panel.h"
#include "app/display_settings_form.h"
#include "app/error_dialog.h"
#include "app/health_panel.h"
#include "app/links_panel.h"
#include "app/live_view_panel.h"
#include "app/look_control.h"
#include "app/mcap_export_control.h"
#include "app/motion_panel.h"
#include "app/readouts_panel.h"
#include "app/record_control.h"
#include "app/replay_bar.h"
#include "app/replay_panel.h"
#include "app/sequence_panel.h"
#include "app/serial_name_completion.h"
#include "app/status_messages.h"
#include "app/stream_panel.h"
#include "app/telemetry_plot.h"
#include "app/traffic_log_panel.h"
#include "app/window_look.h"
#include "ui_fmain.h"

#include <QCloseEvent>

#include <span>
#include <utility>

namespace torvane {
namespace {

constexpr std::chrono::milliseconds kHealthInterval{250};
// Closing waits at most this long for the repeated stop set-points to go out.
constexpr std::chrono::milliseconds kClosingStopLimit{600};
// On the "Config" page, right of the live stream's group.
constexpr QPoint kLookPlace{8, 214}; // under the stream and live view groups

} // namespace

TFMain::TFMain(QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TFMain>()), settings_(*this) {
    ApplyDesignFont(*this);
    ui_->setupUi(this);
    ApplyDesignLook(*this, *ui_);
    new SerialNameCompletion(*ui_->EditSerialName);
    fileChooser_ = DialogFileChooser(*this);
    connect(ui_->BAbout, &QPushButton::clicked, this, [this] { ShowAbout(this); });
    connect(ui_->BReplay, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { BReplayClick(ui_->BReplay); }); });
    connect(ui_->PlotTelemetry, &TelemetryPlot::SaveFailed, this,
            [](const QString& text) { ShowStandardError(text); });

    // "Abort" in the error dialog still runs the shutdown stage of this window.
    SetAbortShutdown([this] { Shutdown(); });
    FormCreate();
    settings_.Restore();
    session_->SetUdpTargetHost(ui_->EditUDPIP->text());
}

TFMain::~TFMain() {
    Shutdown();
    SetAbortShutdown({});
}

void TFMain::FormCreate() {
    // Numbers are read and written with "." by the conversions themselves, whatever the
    // regional settings say; nothing process-wide is set for them.
    session_ = std::make_unique<ConsoleSession>();
    BuildPanels();
    healthTimer_.setInterval(kHealthInterval);
    healthTimer_.callOnTimeout(this, [this] { RunGuarded([this] { ShowHealth(); }); });
    healthTimer_.start();
}

// Each panel takes its widgets and what it listens to, and connects itself. What is shown comes
// from one source, live or a replay's (ReplayPanel); the window is where Qt calls into the
// console, and each panel stops what is thrown below it.
void TFMain::BuildPanels() {
    Ui::TFMain& ui = *ui_;
    QStatusBar& bar = *statusBar();
    // The message field goes first, before any panel adds a field of its own.
    statusMessages_ = std::make_unique<StatusMessages>(bar);
    // The look first, so what the panels make is drawn in it from the start.
    new LookControl(*ui.TabConfig, kLookPlace, bar);
    replay_ = std::make_unique<ReplayPanel>(*this, *session_, *ui.PlotTelemetry, *ui.PageControl);
    health_ = std::make_unique<HealthPanel>(bar, *session_, *replay_, display_);
    readouts_ = std::make_unique<ReadoutsPanel>(
        ReadoutsPanel::Widgets{*ui.EditBatVoltageRaw, *ui.EditBatVoltage, *ui.EditM0Speed,
                               *ui.EditM1Speed, *ui.ShapeComBlink, *ui.CBComBlinkMute, bar},
        *replay_, display_);
    trafficLog_ = std::make_unique<TrafficLogPanel>(
        TrafficLogPanel::Widgets{*ui.MemoDebug, *ui.CBRawDebug, *ui.CBLogTime, *ui.CBLogLink,
                                 *ui.CBLogSent},
        *replay_);
    displayForm_ = std::make_unique<DisplaySettingsForm>(
        DisplaySettingsForm::Widgets{*ui.EditBatVoltageConv, *ui.EditBatVoltageTresh,
                                     *ui.EditStaleTime, *ui.BConfigSet},
        display_);
    motion_ = std::make_unique<MotionPanel>(
        MotionPanel::Widgets{*this, *ui.BGo, *ui.BStop, *ui.BDrive, *ui.CBGoRepeat,
                             *ui.EditM0SetAcc, *ui.EditM0SetSpeed, *ui.EditM1SetAcc,
                             *ui.EditM1SetSpeed, *ui.EditUDPIP, *ui.EditUDPSendPort,
                             *ui.LabelGamepad, bar},
        *session_);
    links_ = std::make_unique<LinksPanel>(
        LinksPanel::Widgets{*ui.EditSerialName, *ui.BOpenSerial, *ui.BCloseSerial, *ui.CBAutoOpen,
                            *ui.ShapeSerialState, *ui.EditUDPPort, *ui.EditUDPIP, *ui.ShapeUDPState,
                            *ui.EditSendRaw, *ui.BSendRaw, *ui.EditSendChannel, *ui.EditSendValue,
                            *ui.BUDPSend, *ui.BSerialSend, bar},
        *session_, *replay_, [motion = motion_.get()] { return motion->TargetAddress(); });
    connect(links_.get(), &LinksPanel::HandSent, motion_.get(), &MotionPanel::HandSent);
    record_ = std::make_unique<RecordControl>(*ui.BRecord, bar, *session_,
                                              [this](FileChoice choice, const QString& proposed) {
                                                  return fileChooser_(choice, proposed);
                                              });
    channels_ = std::make_unique<ChannelsPanel>(ChannelsPanel::Widgets{*ui.PageControl, bar},
                                                *session_, *replay_, display_);
    sequences_ = std::make_unique<SequencePanel>(SequencePanel::Widgets{*ui.PageControl, bar},
                                                 *session_, motion_->Motion(), channels_->Store());
    // A live alarm on a channel's limits ends a scripted run, with its stops.
    connect(channels_.get(), &ChannelsPanel::LiveLimitAlarmFired, &sequences_->Runner(),
            &SequenceRunner::AlarmRaised);
    // The plot draws what the channel map says; a replay's plot takes it when the replay starts.
    ui.PlotTelemetry->SetChannelMap(channels_->Store().Map());
    connect(&channels_->Store(), &ChannelMapStore::Changed, ui.PlotTelemetry,
            &TelemetryPlot::SetChannelMap);
    connect(ui.PlotTelemetry, &TelemetryPlot::SeriesHidden, channels_.get(),
            [channels = channels_.get()](char channel) {
                RunGuarded([&] { channels->StopPlotting(channel); });
            });
    stream_ = std::make_unique<StreamPanel>(StreamPanel::Widgets{*ui.CBStream, *ui.EditStreamHost,
                                                                 *ui.EditStreamPort,
                                                                 *ui.LabelStreamProblem, bar},
                                            *session_, channels_->Store());
    liveView_ = std::make_unique<LiveViewPanel>(
        LiveViewPanel::Widgets{*ui.CBLiveView, *ui.EditLiveViewAddress, *ui.EditLiveViewPort,
                               *ui.LabelLiveViewScope, bar},
        *session_, channels_->Store());
    mcapExport_ = std::make_unique<McapExportControl>(
        *ui.BExportMcap, bar,
        [this](FileChoice choice, const QString& proposed) {
            return fileChooser_(choice, proposed);
        },
        [this] {
            return McapChannelSettings{
                channels_->Store().Map(),
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    display_.Values().staleAfter)};
        });
    connect(ui.BRecord, &QPushButton::toggled, record_.get(),
            [record = record_.get()](bool on) { RunGuarded([&] { record->Toggled(on); }); });

    // Each frame shown goes to the plot shown: the live one, or a replay's in its place.
    connect(replay_.get(), &ReplayPanel::FramesShown, this,
            [this](std::span<const DecodedFrame> frames) {
                RunGuarded([&] { ShownPlot().AddFrames(frames); });
            });
    ui.PlotTelemetry->SetClock([this] { return session_ ? session_->Now() : TrafficClock::now(); });
    // "Set" changes how everything shown is read, live and replayed.
    connect(&display_, &DisplaySettings::Changed, replay_.get(), [this](const DisplayValues& v) {
        ui_->PlotTelemetry->SetBatteryThreshold(v.batteryThreshold);
        replay_->SetDisplay(v);
    });
    connect(replay_.get(), &ReplayPanel::Ended, this, [this] {
        statusBar()->showMessage(tr("Replay ended; showing live data."));
        RunGuarded([this] { ShowHealth(); });
    });
    connect(replay_.get(), &ReplayPanel::Failed, this,
            [](const QString& text) { ShowStandardError(text); });
}

void TFMain::FormShow() {
    session_->SetSerialReconnect(ui_->CBAutoOpen->isChecked());
    ShowSerialState();
    if (!BConfigSetClick(ui_->BConfigSet))
        return;
    if (ui_->CBAutoOpen->isChecked() && !BOpenSerialClick(ui_->BOpenSerial))
        return;
    ListenUDP();
}

void TFMain::FormClose() {
    // The console closing stops the robot, on every open link, before the port closes.
    motion_->StopForClosing(QDeadlineTimer(kClosingStopLimit));
    ui_->BDrive->setChecked(false);
    session_->CloseSerial();
}

// Ends the session: the panels go in the reverse of their building, then the serial port closes
// and text held for unfinished frames is dropped.
void TFMain::FormDestroy() {
    healthTimer_.stop();
    mcapExport_.reset();
    liveView_.reset();
    stream_.reset();
    sequences_.reset();
    channels_.reset();
    record_.reset();
    links_.reset();
    motion_.reset();
    displayForm_.reset();
    trafficLog_.reset();
    readouts_.reset();
    health_.reset();
    replay_.reset();
    statusMessages_.reset();
    session_.reset();
}

void TFMain::CloseOnQuitRequest() {
    quitRequested_ = true;
    // Whatever is open goes first: a list, a menu, a dialog waiting for an answer.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != this && top->isVisible() && top->isModal())
            top->close();
    close();
    // Dialogs still running their own event loop end with it.
    QCoreApplication::quit();
}

void TFMain::Shutdown() {
    if (shutDown_)
        return;
    shutDown_ = true;
    // Abort in the error dialog and a window destroyed without closing stop the robot too.
    if (motion_)
        RunGuarded([this] { motion_->StopForClosing(QDeadlineTimer(kClosingStopLimit)); });
    settings_.SaveOnce(true);
    RunGuarded([this] { FormDestroy(); });
}

void TFMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_ || event->spontaneous())
        return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
    if (motion_)
        motion_->StartGamepadOnceDrawn();
}

void TFMain::closeEvent(QCloseEvent* event) {
    RunGuarded([this] { FormClose(); });
    settings_.SaveOnce(quitRequested_);
    event->accept();
}

// ---- Design handlers, each routed to its panel ----

bool TFMain::BOpenSerialClick(QObject*) {
    return links_->OpenSerial();
}

bool TFMain::BConfigSetClick(QObject*) {
    return displayForm_->Apply();
}

void TFMain::BReplayClick(QObject*) {
    const QString path =
        fileChooser_ ? fileChooser_(FileChoice::OpenRecording, LastRecordingFolder()) : QString();
    if (path.isEmpty())
        return;
    RememberRecordingFolder(path);
    StartReplay(path);
}

void TFMain::ShowSerialState() {
    links_->ShowSerialState();
}

bool TFMain::ListenUDP() {
    return links_->ListenUdp();
}

// The panels exist from FormCreate until FormDestroy, which tears the recording down first.
void TFMain::ShowHealth() {
    if (!record_)
        return;
    health_->Show();
    readouts_->ShowTones();
    record_->ShowStatus();
}

std::uint64_t TFMain::FramesHandled() const {
    return readouts_ ? readouts_->FramesHandled() : 0;
}

// ---- What is shown, recording and replay, driving ----

const TrafficPipeline& TFMain::ShownSession() const {
    return replay_ ? replay_->ShownSession() : session_->Traffic();
}

TelemetryPlot& TFMain::ShownPlot() {
    return replay_ ? replay_->ShownPlot() : *ui_->PlotTelemetry;
}

SessionReplay* TFMain::Replay() {
    return replay_ ? replay_->Replay() : nullptr;
}

ReplayBar& TFMain::ReplayStatus() {
    return replay_->Bar();
}

bool TFMain::StartReplay(const QString& path, ReplayPace pace) {
    if (const std::optional<QString> error = replay_->Start(path, pace)) {
        ShowStandardError(*error);
        return false;
    }
    return true;
}

void TFMain::EndReplay() {
    if (replay_)
        replay_->End();
}

void TFMain::SetFileChooser(FileChooser chooser) {
    fileChooser_ = std::move(chooser);
}

MotionControl& TFMain::Motion() {
    return motion_->Motion();
}

GamepadLink& TFMain::Gamepad() {
    return motion_->Gamepad();
}

} // namespace torvane

#include "app/moc_fmain.cpp"
