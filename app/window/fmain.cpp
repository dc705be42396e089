#include "app/fmain.h"

#include "app/about_box.h"
#include "app/error_dialog.h"
#include "app/error_texts.h"
#include "app/lamp.h"
#include "app/link_health_fields.h"
#include "app/motion_panel.h"
#include "app/readout_look.h"
#include "app/record_control.h"
#include "app/replay_bar.h"
#include "app/replay_panel.h"
#include "app/serial_name_completion.h"
#include "app/status_alert.h"
#include "app/telemetry_plot.h"
#include "app/traffic_log.h"
#include "app/traffic_log_feed.h"
#include "app/window_look.h"
#include "channels/conversions.h"
#include "channels/messages.h"
#include "channels/recording_format.h"
#include "links/gamepad_link.h"
#include "platform/thousand_separator.h"
#include "text/utf8.h"
#include "ui_fmain.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>

#include <iostream>
#include <optional>
#include <utility>

namespace torvane {
namespace {

constexpr std::int32_t kDefaultListenPort = 9632;
constexpr std::uint32_t kHighestPort = 65535;
constexpr std::chrono::duration<double> kShortestStaleTime{0.1};
constexpr std::chrono::duration<double> kLongestStaleTime{3600.0};
constexpr std::chrono::milliseconds kHealthInterval{250};
// Closing waits at most this long for the repeated stop set-points to go out.
constexpr std::chrono::milliseconds kClosingStopLimit{600};

QString Readout(std::int32_t value) {
    return QString::fromStdString(DecimalText(value));
}

} // namespace

// Holds back readout updates while a chunk is decoded and shows the final state once the
// chunks waiting now are decoded, also when decoding stops with an error. Nothing is painted
// in between, so the operator sees exactly the state after each chunk.
class TFMain::ChunkScope {
public:
    explicit ChunkScope(TFMain& window) : window_(window) { ++window_.chunkDepth_; }
    ~ChunkScope() {
        if (--window_.chunkDepth_ == 0)
            window_.ScheduleShowTelemetry();
    }
    ChunkScope(const ChunkScope&) = delete;
    ChunkScope& operator=(const ChunkScope&) = delete;

private:
    TFMain& window_;
};

TFMain::TFMain(QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TFMain>()), IniPropStorage(this),
      thousandSeparator_(platform::RegionalThousandSeparator()) {
    ui_->setupUi(this);
    ApplyDesignLook(*this, *ui_);
    PrepareTrafficLogView(*ui_->MemoDebug);
    trafficLog_ = new TrafficLogFeed(*ui_->MemoDebug);
    healthFields_ = new LinkHealthFields(*statusBar());
    new SerialNameCompletion(*ui_->EditSerialName);
    fileChooser_ = DialogFileChooser(*this);
    ConnectHandlers();

    // "Abort" in the error dialog still runs the shutdown stage of this window.
    SetAbortShutdown([this] { Shutdown(); });
    FormCreate();
    IniPropStorage.SetSessionProperties(QString::fromLatin1(kSessionProperties));
    const QRect designGeometry = geometry();
    RunGuarded([this] { IniPropStorage.RestoreSettings(); });
    // A place stored on a screen that is gone, or numbers out of range, must not hide the
    // console or shrink it to nothing. The design place is the console's own and stays.
    if (geometry() != designGeometry)
        BringIntoView(*this);
    session_->SetUdpTargetHost(ui_->EditUDPIP->text());
}

TFMain::~TFMain() {
    Shutdown();
    SetAbortShutdown({});
}

void TFMain::ConnectHandlers() {
    const auto guard = [this](auto handler, QObject* sender) {
        return [this, handler, sender] {
            RunGuarded([this, handler, sender] { (this->*handler)(sender); });
        };
    };
    connect(ui_->BOpenSerial, &QPushButton::clicked, this,
            guard(&TFMain::BOpenSerialClick, ui_->BOpenSerial));
    connect(ui_->BCloseSerial, &QPushButton::clicked, this,
            guard(&TFMain::BCloseSerialClick, ui_->BCloseSerial));
    connect(ui_->BSendRaw, &QPushButton::clicked, this,
            guard(&TFMain::BSendRawClick, ui_->BSendRaw));
    connect(ui_->BUDPSend, &QPushButton::clicked, this,
            guard(&TFMain::BUDPSendClick, ui_->BUDPSend));
    connect(ui_->BSerialSend, &QPushButton::clicked, this,
            guard(&TFMain::BSerialSendClick, ui_->BSerialSend));
    connect(ui_->BConfigSet, &QPushButton::clicked, this,
            guard(&TFMain::BConfigSetClick, ui_->BConfigSet));
    connect(ui_->BAbout, &QPushButton::clicked, this, [this] { ShowAbout(this); });
    connect(ui_->BRecord, &QPushButton::toggled, this, [this](bool on) {
        if (record_)
            RunGuarded([&] { record_->Toggled(on); });
    });
    connect(ui_->BReplay, &QPushButton::clicked, this, guard(&TFMain::BReplayClick, ui_->BReplay));
    connect(ui_->PlotTelemetry, &TelemetryPlot::SaveFailed, this,
            [](const QString& text) { ShowStandardError(text); });
    connect(ui_->BGo, &QPushButton::clicked, this, guard(&TFMain::BGoClick, ui_->BGo));
    connect(ui_->BStop, &QPushButton::clicked, this, guard(&TFMain::BGoClick, ui_->BStop));
    // With "Auto" checked, a lost device is also reopened when it comes back.
    connect(ui_->CBAutoOpen, &QCheckBox::toggled, this, [this](bool on) {
        if (session_)
            session_->SetSerialReconnect(on);
    });
    connect(ui_->EditUDPPort, &QLineEdit::returnPressed, this,
            guard(&TFMain::EditUDPPortEnter, ui_->EditUDPPort));
    connect(ui_->EditUDPIP, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (session_)
            session_->SetUdpTargetHost(text);
    });
    // What came while "Raw Debug" was checked shows at once when it is cleared.
    connect(ui_->CBRawDebug, &QCheckBox::toggled, trafficLog_, [log = trafficLog_](bool on) {
        if (!on)
            log->Flush();
    });

    for (QWidget* edit :
         {static_cast<QWidget*>(ui_->EditSendRaw), static_cast<QWidget*>(ui_->EditSendChannel),
          static_cast<QWidget*>(ui_->EditSendValue)})
        edit->installEventFilter(this);
}

void TFMain::FormCreate() {
    // Numbers are read and written with "." by the conversions themselves, whatever the
    // regional settings say; nothing process-wide is set for them.
    session_ = std::make_unique<ConsoleSession>();
    ConnectSession();
    motion_ = std::make_unique<MotionPanel>(
        MotionPanel::Widgets{*this, *ui_->BGo, *ui_->BStop, *ui_->BDrive, *ui_->CBGoRepeat,
                             *ui_->EditM0SetAcc, *ui_->EditM0SetSpeed, *ui_->EditM1SetAcc,
                             *ui_->EditM1SetSpeed, *ui_->EditUDPIP, *ui_->EditUDPSendPort,
                             *ui_->LabelGamepad, *statusBar()},
        *session_);
    record_ = std::make_unique<RecordControl>(*ui_->BRecord, *statusBar(), *session_,
                                              [this](FileChoice choice, const QString& proposed) {
                                                  return fileChooser_(choice, proposed);
                                              });
    healthTimer_.setInterval(kHealthInterval);
    healthTimer_.callOnTimeout(this, [this] { RunGuarded([this] { ShowHealth(); }); });
    healthTimer_.start();
}

void TFMain::ConnectSession() {
    // The window is where Qt calls into the console: nothing thrown below may get past here.
    // What is shown comes from one source, live or a replay's (ReplayPanel).
    replay_ =
        std::make_unique<ReplayPanel>(*this, *session_, *ui_->PlotTelemetry, *ui_->PageControl);
    connect(replay_.get(), &ReplayPanel::ChunkShown, this,
            [this](const ReceivedChunk& chunk) { RunGuarded([&] { ShowChunk(chunk); }); });
    connect(replay_.get(), &ReplayPanel::FrameShown, this,
            [this](const DecodedFrame& frame) { RunGuarded([&] { ShowFrame(frame); }); });
    connect(replay_.get(), &ReplayPanel::SentShown, this,
            [this](const SentMessage& message) { RunGuarded([&] { ShowReplaySent(message); }); });
    connect(replay_.get(), &ReplayPanel::LiveStateShown, this, [this](const DecodedFrame& frame) {
        const ChunkScope scope(*this);
        RunGuarded([&] { HandleFrame(frame.channel, frame.value, frame.marker); });
    });
    connect(replay_.get(), &ReplayPanel::Ended, this,
            [this] { RunGuarded([this] { ReplayEnded(); }); });
    connect(replay_.get(), &ReplayPanel::Failed, this,
            [](const QString& text) { ShowStandardError(text); });
    // "Set" changes how everything shown is read, live and replayed.
    connect(&display_, &DisplaySettings::Changed, session_.get(), [this](const DisplayValues& v) {
        session_->SetStaleAfter(std::chrono::duration_cast<TrafficClock::duration>(v.staleAfter));
        ui_->PlotTelemetry->SetVoltageConversion(v.voltsPerCount);
        ui_->PlotTelemetry->SetBatteryThreshold(v.batteryThreshold);
        replay_->SetDisplay(v);
    });
    ui_->PlotTelemetry->SetClock(
        [this] { return session_ ? session_->Now() : TrafficClock::now(); });
    // A link that closes by itself must not leave its lamp green.
    connect(session_.get(), &ConsoleSession::SerialLost, this, [this](const QString& device) {
        ShowSerialState();
        statusBar()->showMessage(tr("Serial device %1 was lost; the port is closed.").arg(device));
    });
    connect(session_.get(), &ConsoleSession::SerialWaiting, this, [this](const QString& device) {
        statusBar()->showMessage(
            tr("Serial device %1 was lost; waiting for it to come back.").arg(device));
    });
    connect(session_.get(), &ConsoleSession::SerialReopened, this, [this](const QString& device) {
        ShowSerialState();
        statusBar()->showMessage(
            tr("Serial device %1 is back; the port is open again.").arg(device));
    });
    connect(session_.get(), &ConsoleSession::UdpClosed, this, [this] {
        ui_->ShapeUDPState->SetBrushColor(clRed);
        statusBar()->showMessage(tr("The UDP socket closed after a network error; it listens "
                                    "again by itself every second."));
    });
    connect(session_.get(), &ConsoleSession::UdpReopened, this, [this](quint16 port) {
        ShowUDPState();
        statusBar()->showMessage(tr("Listening on UDP port %1 again.").arg(port));
    });
    connect(session_.get(), &ConsoleSession::SerialStalled, this, [this](const QString& device) {
        ShowStatusAlert(
            *statusBar(),
            tr("Serial device %1 takes no bytes; what is sent to it is dropped.").arg(device));
    });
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

// Ends the session: the serial port closes and text held for unfinished frames is dropped.
void TFMain::FormDestroy() {
    healthTimer_.stop();
    replay_.reset();
    record_.reset();
    motion_.reset();
    session_.reset();
}

void TFMain::SaveSettingsOnce() {
    if (settingsSaved_)
        return;
    settingsSaved_ = true;
    const SettingsSaveResult saved = IniPropStorage.SaveSettings();
    if (saved.Ok())
        return;
    // Nobody need be at the screen to answer a dialog when the system asked the console to
    // quit, nor once the window is going away.
    if (quitRequested_ || shutDown_)
        std::cerr << Utf8(saved.error) << std::endl;
    else
        ShowStandardError(saved.error);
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
    SaveSettingsOnce();
    RunGuarded([this] { FormDestroy(); });
}

void TFMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_ || event->spontaneous())
        return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
    QMetaObject::invokeMethod(this, &TFMain::StartGamepad, Qt::QueuedConnection);
}

void TFMain::closeEvent(QCloseEvent* event) {
    RunGuarded([this] { FormClose(); });
    SaveSettingsOnce();
    event->accept();
}

bool TFMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == ui_->EditSendRaw || watched == ui_->EditSendChannel ||
         watched == ui_->EditSendValue)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        RunGuarded([&] { EditSendRawKeyDown(watched, key->key(), key->modifiers()); });
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Serial link ----

// Shows a failed link operation in the standard dialog, or in the status bar when it is one
// the operator may simply try again; false when it failed.
bool TFMain::Report(const LinkResult& result) {
    if (result.Ok())
        return true;
    if (ShownInStatusBar(result))
        statusBar()->showMessage(StatusBarText(result));
    else
        ShowStandardError(LinkErrorText(result));
    return false;
}

void TFMain::ShowSerialState() {
    ui_->ShapeSerialState->SetBrushColor(session_->SerialOpen() ? clGreen : clRed);
}

bool TFMain::BOpenSerialClick(QObject*) {
    if (!Report(session_->OpenSerial(ui_->EditSerialName->text())))
        return false;
    ShowSerialState();
    return true;
}

void TFMain::BCloseSerialClick(QObject*) {
    session_->CloseSerial();
    ShowSerialState();
}

void TFMain::BSendRawClick(QObject*) {
    Report(session_->SendRaw(Utf8(ui_->EditSendRaw->text()), TargetAddress()));
}

// ---- UDP link ----

QString TFMain::TargetAddress() const {
    return motion_->TargetAddress();
}

void TFMain::ShowUDPState() {
    ui_->ShapeUDPState->SetBrushColor(session_->UdpListening() ? clGreen : clRed);
}

bool TFMain::ListenUDP() {
    const std::int32_t port = ParseIntOr(Utf8(ui_->EditUDPPort->text()), kDefaultListenPort);
    if (static_cast<std::uint32_t>(port) > kHighestPort) {
        ShowStandardError(RangeCheckErrorText());
        return false;
    }
    session_->ListenUdp(static_cast<quint16>(port), QStringLiteral("0.0.0.0"));
    ui_->EditUDPPort->setText(QString::fromStdString(DecimalText(port)));
    ShowUDPState();
    return true;
}

// Also the way back after a network error closed the socket. A port out of range leaves the
// socket there is as it is.
void TFMain::EditUDPPortEnter(QObject*) {
    if (!ListenUDP())
        return;
    statusBar()->showMessage(
        session_->UdpListening()
            ? tr("Listening on UDP port %1.").arg(session_->UdpLocalPort())
            : tr("Could not listen on UDP port %1.").arg(ui_->EditUDPPort->text()));
}

void TFMain::NoteIgnoredDatagram(const ReceivedChunk& chunk) {
    const auto ignored = static_cast<int>(ShownSession().Counters(Link::Udp).ignored);
    statusBar()->showMessage(
        tr("Ignored %n datagram(s) not sent by UDP Send IP %1; last from %2", nullptr, ignored)
            .arg(ui_->EditUDPIP->text(), chunk.sender.address.toString()));
}

// ---- Received data ----

void TFMain::ShowChunk(const ReceivedChunk& chunk) {
    if (chunk.ignored) {
        NoteIgnoredDatagram(chunk);
    } else if (ui_->CBRawDebug->isChecked()) {
        AppendTrafficLog({chunk.bytes.constData(), static_cast<std::size_t>(chunk.bytes.size())});
        logAtLineStart_ = chunk.bytes.endsWith('\n') || chunk.bytes.endsWith('\r');
    }
}

void TFMain::ShowFrame(const DecodedFrame& frame) {
    const ChunkScope scope(*this);
    ShownPlot().AddFrame(frame);
    HandleFrame(frame.channel, frame.value, frame.marker);
}

// The log shows received text at display rate (see TrafficLogFeed).
void TFMain::AppendTrafficLog(std::string_view text) {
    trafficLog_->Append(text);
}

// ---- Telemetry ----

void TFMain::HandleFrame(char channel, std::int32_t value, std::int32_t) {
    switch (channel) {
    case 'V':
        BatVoltageRaw = value;
        BatVoltage = value * BatVoltageConvValue();
        pending_.battery = true;
        if (!ui_->CBComBlinkMute->isChecked()) {
            const QColor shown = pending_.blink.value_or(ui_->ShapeComBlink->BrushColor());
            pending_.blink = shown == clGreen ? clLime : clGreen;
        }
        break;
    case 'M':
        pending_.m0Speed = value;
        break;
    case 'N':
        pending_.m1Speed = value;
        break;
    default:
        return;
    }
    ++framesHandled_;
    if (chunkDepth_ == 0)
        ShowTelemetry();
}

void TFMain::ScheduleShowTelemetry() {
    // Chunks that arrive together are handled in one go: their readouts are set once, before
    // anything is painted.
    if (showTelemetryScheduled_)
        return;
    showTelemetryScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            showTelemetryScheduled_ = false;
            ShowTelemetry();
        },
        Qt::QueuedConnection);
}

void TFMain::ShowTelemetry() {
    if (pending_.battery) {
        ui_->EditBatVoltageRaw->setText(Readout(BatVoltageRaw));
        ui_->EditBatVoltage->setText(QString::fromStdString(FixedTwo(BatVoltage)));
        NoteBatteryChange(batteryWarning_.Update(BatVoltage, BatVoltageTreshValue()));
    }
    if (pending_.m0Speed)
        ui_->EditM0Speed->setText(Readout(*pending_.m0Speed));
    if (pending_.m1Speed)
        ui_->EditM1Speed->setText(Readout(*pending_.m1Speed));
    if (pending_.blink)
        ui_->ShapeComBlink->SetBrushColor(*pending_.blink);
    if (session_ && (pending_.battery || pending_.m0Speed || pending_.m1Speed))
        ShowReadoutTones(ShownSession().Now());
    pending_ = {};
}

// ---- Health ----

void TFMain::ShowHealth() {
    if (!session_)
        return;
    const TrafficPipeline& shown = ShownSession();
    const TrafficTime now = shown.Now();
    const bool replayed = replay_ && replay_->Running();
    for (const Link link : {Link::Serial, Link::Udp})
        healthFields_->Show(link, shown.Health(link, now), replayed);
    ShowReadoutTones(now);
    if (record_)
        record_->ShowStatus();
}

// A readout whose channel went quiet is greyed until its next frame; a low battery is red.
void TFMain::ShowReadoutTones(TrafficTime now) {
    const auto tone = [&](char channel, ReadoutTone usual) {
        return ShownSession().ChannelStale(channel, now) ? ReadoutTone::Stale : usual;
    };
    ShowReadoutTone(*ui_->EditBatVoltageRaw, tone('V', ReadoutTone::Normal));
    ShowReadoutTone(*ui_->EditBatVoltage, tone('V', batteryWarning_.IsLow() ? ReadoutTone::Warning
                                                                            : ReadoutTone::Normal));
    ShowReadoutTone(*ui_->EditM0Speed, tone('M', ReadoutTone::Normal));
    ShowReadoutTone(*ui_->EditM1Speed, tone('N', ReadoutTone::Normal));
}

// Said once as the battery crosses the threshold, not at every frame.
void TFMain::NoteBatteryChange(BatteryChange change) {
    const QString volts = QString::fromStdString(FixedTwo(BatVoltage));
    const QString threshold = QString::fromStdString(FixedTwo(BatVoltageTreshValue()));
    if (change == BatteryChange::BecameLow)
        statusBar()->showMessage(
            tr("Battery low: %1 V, below the threshold of %2 V.").arg(volts, threshold));
    else if (change == BatteryChange::BecameNormal)
        statusBar()->showMessage(
            tr("Battery back to %1 V (threshold %2 V).").arg(volts, threshold));
}

// ---- Recording and replay ----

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

void TFMain::SetFileChooser(FileChooser chooser) {
    fileChooser_ = std::move(chooser);
}

void TFMain::BReplayClick(QObject*) {
    const QString path =
        fileChooser_ ? fileChooser_(FileChoice::OpenRecording, LastRecordingFolder()) : QString();
    if (path.isEmpty())
        return;
    RememberRecordingFolder(path);
    StartReplay(path);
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

// The live state is on the screen again, greyed where the live link has had nothing lately.
void TFMain::ReplayEnded() {
    if (chunkDepth_ == 0)
        ShowTelemetry();
    statusBar()->showMessage(tr("Replay ended; showing live data."));
    ShowHealth();
}

// Sent messages of a recording go to the log as lines of their own, never to a link.
void TFMain::ShowReplaySent(const SentMessage& message) {
    if (!ui_->CBRawDebug->isChecked())
        return;
    std::string line = logAtLineStart_ ? "" : "\n";
    line += message.link == Link::Udp ? kReplaySentUdpPrefix : kReplaySentSerialPrefix;
    AppendEscapedBytes(line,
                       {message.bytes.constData(), static_cast<std::size_t>(message.bytes.size())});
    line += '\n';
    AppendTrafficLog(line);
    logAtLineStart_ = true;
}

// ---- Driving ----

MotionControl& TFMain::Motion() {
    return motion_->Motion();
}

GamepadLink& TFMain::Gamepad() {
    return motion_->Gamepad();
}

// SDL takes a moment to start; it does so once the window is on the screen.
void TFMain::StartGamepad() {
    if (motion_)
        motion_->StartGamepad();
}

// ---- Operator commands ----

void TFMain::BGoClick(QObject* sender) {
    // Stop is the window's cancel button: it ends driving, so no held key moves the robot on,
    // and sends the stop set-points on every open link without reading fields.
    if (sender && sender->property("cancel").toBool()) {
        // A stop that went nowhere is said in red by the panel; a target that cannot be used
        // is the standard dialog's.
        const LinkResult stop = motion_->Stop();
        if (!NotSentAnywhere(stop))
            Report(stop);
        return;
    }
    Report(motion_->Go());
}

void TFMain::BUDPSendClick(QObject*) {
    const std::string channel = Utf8(ui_->EditSendChannel->text());
    if (channel.empty())
        return;
    SendChannelValue(channel.front(), ParseIntOr(Utf8(ui_->EditSendValue->text()), 0));
}

// The same channel/value frame as Send UDP, over the serial port.
void TFMain::BSerialSendClick(QObject*) {
    const std::string channel = Utf8(ui_->EditSendChannel->text());
    if (channel.empty())
        return;
    const std::string frame =
        ChannelValueCommand(channel.front(), ParseIntOr(Utf8(ui_->EditSendValue->text()), 0));
    if (!session_->SendSerial(frame))
        statusBar()->showMessage(tr("The serial port is not open; nothing was sent."));
}

void TFMain::SendChannelValue(char channel, std::int32_t value) {
    Report(session_->SendUdp(ChannelValueCommand(channel, value), TargetAddress()));
}

// The factor and threshold in order: a good factor with a bad threshold keeps the factor.
bool TFMain::BConfigSetClick(QObject*) {
    DisplayValues values = display_.Values();
    for (auto [field, target] : {std::pair{ui_->EditBatVoltageConv, &values.voltsPerCount},
                                 std::pair{ui_->EditBatVoltageTresh, &values.batteryThreshold}}) {
        const std::string text = Utf8(field->text());
        const std::optional<double> value = TryParseReal(text, thousandSeparator_);
        if (!value) {
            display_.Set(values);
            ShowStandardError(QString::fromStdString(InvalidFloatMessage(text)));
            return false;
        }
        *target = *value;
    }
    if (const std::optional<std::chrono::duration<double>> stale = StaleTimeFromField())
        values.staleAfter = *stale;
    display_.Set(values);
    return true;
}

// A stale time that cannot be used keeps the one in force; unlike the battery values it is
// not needed to start the links, so it does not stop start-up.
std::optional<std::chrono::duration<double>> TFMain::StaleTimeFromField() {
    const std::string text = Utf8(ui_->EditStaleTime->text());
    const std::optional<double> seconds = TryParseReal(text, thousandSeparator_);
    if (!seconds) {
        ShowStandardError(QString::fromStdString(InvalidFloatMessage(text)));
        return std::nullopt;
    }
    if (!(*seconds >= kShortestStaleTime.count() && *seconds <= kLongestStaleTime.count())) {
        ShowStandardError(tr("The stale time must be from %1 to %2 seconds.")
                              .arg(kShortestStaleTime.count())
                              .arg(kLongestStaleTime.count()));
        return std::nullopt;
    }
    return std::chrono::duration<double>(*seconds);
}

void TFMain::EditSendRawKeyDown(QObject*, int key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        BSendRawClick(ui_->BSendRaw);
}

} // namespace torvane
