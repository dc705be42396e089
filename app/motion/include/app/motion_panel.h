// The window's part of moving the robot: Go, Stop, Drive, the set-point fields, the keyboard,
// the gamepad and Escape from any window, all handed to the session's one owner of motion
// (MotionControl). It takes the widgets it drives and connects itself; the window only builds it
// and routes its design handler (BGoClick) here.
#pragma once

#include "links/link_result.h"
#include "session/motion_control.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QWidget;

namespace torvane {

class ConsoleSession;
class DriveKeyboard;
class EscapeStop;
class GamepadLink;

class MotionPanel : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QWidget& window;
        QPushButton& go;
        QPushButton& stop; // the window's cancel button; Escape presses it
        QPushButton& drive;
        QCheckBox& goRepeat;
        QLineEdit& m0Acceleration;
        QLineEdit& m0Speed;
        QLineEdit& m1Acceleration;
        QLineEdit& m1Speed;
        QLineEdit& udpIp;
        QLineEdit& udpSendPort;
        QLabel& gamepadLabel;
        QStatusBar& statusBar;
    };

    // Sends through `session` (not owned), which must outlive this.
    MotionPanel(const Widgets& widgets, ConsoleSession& session);
    ~MotionPanel() override;

    MotionControl& Motion() { return motion_; }
    GamepadLink& Gamepad() { return *gamepad_; }
    // SDL takes a moment to start: it starts once the window has been drawn the first time,
    // so the operator sees the console as early as it can be.
    void StartGamepadOnceDrawn();

    // What pressing "Go" or "Stop" does: a failure is reported as link errors are, except that
    // a stop that went nowhere is said in red by the panel itself.
    void Pressed(bool stop);
    // "Go": the four set-point fields as they are, by UDP. The send's result.
    LinkResult Go();
    // "Stop" and Escape: the stop set-points on every open link, repeated; driving turns off.
    LinkResult Stop();
    // The console is closing: the stop, when Go or driving may have set the robot moving, and
    // its repetitions until they end or `deadline` passes (the event loop runs meanwhile).
    void StopForClosing(QDeadlineTimer deadline);

    // "host:port" from the address fields.
    QString TargetAddress() const;

    // Text the operator sent by hand: the set-points in it are the owner of motion's business.
    void HandSent(const QByteArray& bytes, bool wentOut);

private:
    void StartGamepad();
    void ConnectFields();
    void ConnectDriving();
    void DriveToggled(bool on);
    void LimitsEdited();
    void ReportStop(StopCause cause, const LinkResult& udp);

    Widgets ui_;
    ConsoleSession& session_;
    MotionControl motion_;
    DriveKeyboard* keyboard_ = nullptr; // the window's children, deleted with the panel
    GamepadLink* gamepad_ = nullptr;
    EscapeStop* escape_ = nullptr;
    bool limitsHeld_ = false;  // told once until the fields fit again
    bool deadManArmed_ = true; // the pad's dead-man was seen up since the last let-go
};

} // namespace torvane
