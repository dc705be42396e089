#include "app/motion_panel.h"

#include "app/drive_keyboard.h"
#include "app/error_dialog.h"
#include "app/error_texts.h"
#include "app/escape_stop.h"
#include "app/link_report.h"
#include "app/once_drawn.h"
#include "app/sent_text.h"
#include "app/status_alert.h"
#include "channels/conversions.h"
#include "channels/set_point_frames.h"
#include "links/gamepad_link.h"
#include "session/console_session.h"
#include "text/utf8.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

namespace torvane {
namespace {

constexpr std::int32_t kDefaultAcceleration = 100;
constexpr std::chrono::milliseconds kGamepadPollInterval{4};
constexpr double kStickDeadZone = 0.15;

} // namespace

MotionPanel::MotionPanel(const Widgets& widgets, ConsoleSession& session)
    : QObject(&widgets.window), ui_(widgets), session_(session), motion_(session) {
    motion_.SetTarget(TargetAddress());
    LimitsEdited();
    ConnectFields();
    ConnectDriving();
    // Driving on is unmistakable in either look: the button turns green and bold while on.
    ui_.drive.setStyleSheet(
        QStringLiteral("QPushButton:checked { background-color: #1E7A34; color: white; "
                       "font-weight: bold; border: 2px solid #0F4D1F; border-radius: 3px; }"));
    escape_ = new EscapeStop(ui_.window, [this] { ui_.stop.click(); });
    connect(&ui_.go, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { Pressed(false); }); });
    connect(&ui_.stop, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { Pressed(true); }); });
    connect(&motion_, &MotionControl::StopNotSent, this, [this](const LinkResult& result) {
        ShowStatusAlert(ui_.statusBar, StopNotSentText(result));
    });
    connect(&motion_, &MotionControl::Stopped, this, &MotionPanel::ReportStop);
    connect(&motion_, &MotionControl::StalledStop, this, [this](std::chrono::milliseconds late) {
        ShowStatusAlert(ui_.statusBar,
                        tr("Stopped: the console was held up for %1 ms and the robot may have "
                           "stopped by itself; press Go or a drive key again to move it.")
                            .arg(late.count()));
    });
    // At the steady rate a failing send would be a dialog ten times a second.
    connect(&motion_, &MotionControl::SendFailed, this, [this](const LinkResult& result) {
        ui_.statusBar.showMessage(tr("Driving: %1").arg(LinkErrorText(result)));
    });
}

// The watchers are the window's children, which outlives this; they go with the panel.
MotionPanel::~MotionPanel() {
    delete escape_;
    delete keyboard_;
    delete gamepad_;
}

// Stop is the window's cancel button: it ends driving, so no held key moves the robot on, and
// sends the stop set-points on every open link without reading fields. Go's failures are
// reported as link errors are; a stop's only in red in the status bar (StopNotSent): Escape in
// a dialog presses Stop, and a dialog of its own would open on top of the one Escape was meant
// to close.
void MotionPanel::Pressed(bool stop) {
    if (stop) {
        // Stop goes on the serial port too when it is open.
        const bool bySerial = session_.SerialOpen();
        const LinkResult result = Stop();
        // A stop that went nowhere by UDP is said in red and stays.
        if (result.Ok())
            ui_.statusBar.showMessage(SentText(ui_.stop.text(), true, bySerial));
        return;
    }
    if (ReportLinkResult(ui_.statusBar, Go()))
        ui_.statusBar.showMessage(SentText(ui_.go.text(), true, false));
}

void MotionPanel::HandSent(const QByteArray& bytes, bool wentOut) {
    motion_.NoteHandSent(
        SetPointsIn(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
        wentOut);
}

// What the operator did not ask for directly is said; Stop and Escape speak for themselves.
void MotionPanel::ReportStop(StopCause cause, const LinkResult& udp) {
    switch (cause) {
    case StopCause::Operator:
    case StopCause::LetGo:
    case StopCause::DriveOff:
    case StopCause::Closing:
    case StopCause::Stalled:  // said with how late, by StalledStop
    case StopCause::RunEnded: // said by the sequence panel, with why
        return;
    case StopCause::Retarget:
        if (udp.Ok())
            ui_.statusBar.showMessage(
                tr("The robot's address changed: the stop went to where it was moving."));
        return;
    case StopCause::HandSent:
        // Driving ends as with Stop.
        ui_.drive.setChecked(false);
        return;
    }
}

QString MotionPanel::TargetAddress() const {
    return ui_.udpIp.text() + QLatin1Char(':') + ui_.udpSendPort.text();
}

// State flows down once per edit; nothing below asks for the fields.
void MotionPanel::ConnectFields() {
    for (QLineEdit* field : {&ui_.udpIp, &ui_.udpSendPort})
        connect(field, &QLineEdit::textChanged, this,
                [this] { motion_.SetTarget(TargetAddress()); });
    for (QLineEdit* field : {&ui_.m0Acceleration, &ui_.m0Speed, &ui_.m1Acceleration, &ui_.m1Speed})
        connect(field, &QLineEdit::textChanged, this, &MotionPanel::LimitsEdited);
    connect(&ui_.goRepeat, &QCheckBox::toggled, this, [this](bool on) { motion_.SetGoRepeat(on); });
    motion_.SetGoRepeat(ui_.goRepeat.isChecked());
}

// The top speeds and accelerations for driving, read as Go reads them and held to what the
// message fields carry; the operator hears of it once.
void MotionPanel::LimitsEdited() {
    const bool held =
        motion_.SetLimits({ParseIntOr(Utf8(ui_.m0Speed.text()), 0),
                           ParseIntOr(Utf8(ui_.m0Acceleration.text()), kDefaultAcceleration),
                           ParseIntOr(Utf8(ui_.m1Speed.text()), 0),
                           ParseIntOr(Utf8(ui_.m1Acceleration.text()), kDefaultAcceleration)});
    if (held && !limitsHeld_) {
        const DriveLimits& limits = motion_.Limits();
        ui_.statusBar.showMessage(
            tr("Driving holds the set-points to what the robot's fields carry: speeds %1 and %2, "
               "accelerations %3 and %4.")
                .arg(limits.topSpeed0)
                .arg(limits.topSpeed1)
                .arg(limits.acceleration0)
                .arg(limits.acceleration1));
    }
    limitsHeld_ = held;
}

void MotionPanel::ConnectDriving() {
    keyboard_ = new DriveKeyboard(ui_.window, [this](const DriveKeys& keys, bool fine) {
        RunGuarded([&] { motion_.SetKeys(keys, fine); });
    });
    connect(&ui_.drive, &QPushButton::toggled, this,
            [this](bool on) { RunGuarded([&] { DriveToggled(on); }); });
    gamepad_ = new GamepadLink(&ui_.window);
    // Polled fast enough that a stick move or a let-go reaches the robot within a few ms.
    gamepad_->SetPollIntervals(kGamepadPollInterval, GamepadLink::kDefaultSlowInterval);
    // Letting go of the window lets go of the robot, whatever drives it; the pad's dead-man
    // counts again only when pressed anew in the active window.
    connect(keyboard_, &DriveKeyboard::WindowLetGo, this, [this] {
        deadManArmed_ = false;
        RunGuarded([&] { motion_.ReleaseAll(); });
    });
    connect(gamepad_, &GamepadLink::StateChanged, this, [this](const GamepadState& pad) {
        const bool windowHeld = ui_.window.isActiveWindow() && !ui_.window.isMinimized();
        // A dead-man held through a let-go of the window must be let go and pressed anew.
        if (!pad.deadMan || !pad.connected)
            deadManArmed_ = true;
        if (!windowHeld)
            deadManArmed_ = false;
        RunGuarded([&] {
            motion_.SetStick(DemandFromStick(pad.x, pad.y, kStickDeadZone),
                             pad.connected && pad.deadMan && windowHeld && deadManArmed_);
        });
    });
    connect(gamepad_, &GamepadLink::ControllerChanged, this, [this](const QString& name) {
        ui_.gamepadLabel.setText(name.isEmpty() ? tr("No gamepad") : tr("Gamepad: %1").arg(name));
        ui_.gamepadLabel.setToolTip(ui_.gamepadLabel.text());
    });
}

void MotionPanel::StartGamepadOnceDrawn() {
    // The panel may go before the window is drawn (a window closed at once).
    RunOnceDrawn(ui_.window, [panel = QPointer<MotionPanel>(this)] {
        if (panel)
            panel->StartGamepad();
    });
}

void MotionPanel::StartGamepad() {
    if (!gamepad_->Start())
        ui_.gamepadLabel.setText(tr("No gamepad support"));
}

void MotionPanel::DriveToggled(bool on) {
    keyboard_->SetActive(on);
    motion_.SetEnabled(on);
    if (!on) {
        ui_.statusBar.showMessage(tr("Driving is off."));
        return;
    }
    // The keys drive at once, from the button itself rather than a field.
    ui_.drive.setFocus(Qt::OtherFocusReason);
    ui_.statusBar.showMessage(tr("Driving: hold the arrow keys or W/A/S/D (Shift: fine) while the "
                                 "focus is not in a text field; letting go stops the robot."));
}

LinkResult MotionPanel::Go() {
    return motion_.Go({ParseIntOr(Utf8(ui_.m0Speed.text()), 0),
                       ParseIntOr(Utf8(ui_.m0Acceleration.text()), kDefaultAcceleration),
                       ParseIntOr(Utf8(ui_.m1Speed.text()), 0),
                       ParseIntOr(Utf8(ui_.m1Acceleration.text()), kDefaultAcceleration)});
}

LinkResult MotionPanel::Stop() {
    // Stopped first: no steady send may slip in while "Drive" turns off.
    const LinkResult result = motion_.Stop(StopCause::Operator);
    ui_.drive.setChecked(false);
    // "Driving is off." must not take the place of the stop's failure in the status bar.
    if (!result.Ok())
        ShowStatusAlert(ui_.statusBar, StopNotSentText(result));
    return result;
}

void MotionPanel::StopForClosing(QDeadlineTimer deadline) {
    keyboard_->SetActive(false);
    if (motion_.MayBeMoving() || motion_.Driving())
        motion_.Stop(StopCause::Closing);
    if (!motion_.StopRepeating())
        return;
    // The window goes at once; the repeats go out behind it.
    ui_.window.hide();
    QEventLoop wait;
    connect(&motion_, &MotionControl::StopRepeatsEnded, &wait, &QEventLoop::quit);
    QTimer::singleShot(std::max<qint64>(0, deadline.remainingTime()), &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace torvane

#include "app/moc_motion_panel.cpp"
