// Driving from the keyboard through the window, with the dead-man rule: what goes out while a
// key is held, and the stop set-points whenever the operator lets go.
#include "window_fixture.h"

#include "harness/virtual_gamepad.h"
#include "links/gamepad_link.h"
#include "session/motion_control.h"
#include "test_support/config_file.h"
#include "test_support/serial_pty.h"

#include <QKeyEvent>
#include <QTest>

namespace torvane::testing {
namespace window_drive_test {

constexpr char kStop[] = "S00FF0000S01FF0000";
// The design fields: top speeds 1500, accelerations 100.
constexpr char kForward[] = "S006405DCS016405DC";
constexpr char kBack[] = "S0064FA24S0164FA24";
constexpr char kSpinLeft[] = "S0064FA24S016405DC";
constexpr char kFineForward[] = "S00640177S01640177";

class DriveWindowTest : public WindowTest {
protected:
    // Shown, active, with driving on; the steady rate is slowed so that only the sends a test
    // looks for arrive.
    void StartDriving() {
        BuildAndShow();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->Motion().SetInterval(std::chrono::hours(1));
        Ui().BDrive->click();
        ASSERT_TRUE(Ui().BDrive->isChecked());
    }

    std::string Next() { return robot.Next(1s).data().toStdString(); }
    // Nothing but repeated stops arrives for `time`.
    bool OnlyStopsWithin(std::chrono::milliseconds time) {
        for (;;) {
            if (robot.NothingWithin(time))
                return true;
            if (Next() != kStop)
                return false;
        }
    }
    QWidget* Focused() { return QApplication::focusWidget(); }
};

TEST_F(DriveWindowTest, HeldKeysDriveAndReleasingEveryKeyStops) {
    StartDriving();
    ASSERT_EQ(Focused(), Ui().BDrive) << "the keys drive at once";
    QTest::keyPress(Focused(), Qt::Key_Up);
    EXPECT_EQ(Next(), kForward);
    QTest::keyPress(Focused(), Qt::Key_A); // blends: the left motor stops
    EXPECT_EQ(Next(), "S00640000S016405DC");
    QTest::keyRelease(Focused(), Qt::Key_Up);
    EXPECT_EQ(Next(), kSpinLeft);
    QTest::keyRelease(Focused(), Qt::Key_A);
    EXPECT_EQ(Next(), kStop);
    QTest::keyPress(Focused(), Qt::Key_S, Qt::ShiftModifier);
    EXPECT_EQ(Next(), "S0064FE89S0164FE89");
    QTest::keyRelease(Focused(), Qt::Key_S, Qt::ShiftModifier);
    EXPECT_EQ(Next(), kStop);
    EXPECT_TRUE(robot.NothingElseWithin(kStop, 50ms));
}

TEST_F(DriveWindowTest, ShiftWhileHeldChangesToFineAndBack) {
    StartDriving();
    QTest::keyPress(Focused(), Qt::Key_W);
    EXPECT_EQ(Next(), kForward);
    QTest::keyPress(Focused(), Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(Next(), kFineForward);
    QTest::keyRelease(Focused(), Qt::Key_Shift);
    EXPECT_EQ(Next(), kForward);
    QTest::keyRelease(Focused(), Qt::Key_W);
    EXPECT_EQ(Next(), kStop);
}

// The system repeats a held key as release/press pairs; they must neither stop nor burst.
TEST_F(DriveWindowTest, KeyRepeatChangesNothing) {
    StartDriving();
    QTest::keyPress(Focused(), Qt::Key_Down);
    EXPECT_EQ(Next(), kBack);
    for (int i = 0; i < 20; ++i) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(Focused(), &release);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(Focused(), &press);
    }
    EXPECT_TRUE(robot.NothingWithin(50ms));
    EXPECT_TRUE(window->Motion().Driving());
}

// Typing in a field never drives, with driving on or off.
TEST_F(DriveWindowTest, KeysInATextFieldType) {
    StartDriving();
    Ui().EditSendRaw->setFocus();
    Ui().EditSendRaw->clear();
    QTest::keyClicks(Ui().EditSendRaw, QStringLiteral("wasd"));
    QTest::keyClick(Ui().EditSendRaw, Qt::Key_Left);
    EXPECT_EQ(Ui().EditSendRaw->text(), QStringLiteral("wasd"));
    EXPECT_TRUE(robot.NothingWithin(50ms));
    EXPECT_FALSE(window->Motion().Driving());
}

// X11 sends a held key's repeats as release-press pairs with one time stamp. A pair that
// arrives split must not read as a let-go and a new press: a stop in the middle of a hold.
TEST_F(DriveWindowTest, AKeyRepeatPairArrivingSplitIsNoLetGo) {
    StartDriving();
    const auto send = [&](QEvent::Type type, ulong stamp) {
        QKeyEvent key(type, Qt::Key_Up, Qt::NoModifier);
        key.setTimestamp(stamp);
        QApplication::sendEvent(Focused(), &key);
    };
    send(QEvent::KeyPress, 1000);
    EXPECT_EQ(Next(), kForward);
    for (ulong stamp = 1500; stamp < 2000; stamp += 100) {
        // Each half on its own, as Qt reports a pair it could not tell from a real release and
        // press: only the press that follows with the same stamp tells them apart.
        send(QEvent::KeyRelease, stamp);
        send(QEvent::KeyPress, stamp);
    }
    EXPECT_TRUE(robot.NothingWithin(50ms)) << "a stop or a new press went out mid-hold";
    EXPECT_TRUE(window->Motion().Driving());
    send(QEvent::KeyRelease, 3000); // a real release: no press of its pair follows
    EXPECT_EQ(Next(), kStop);
}

struct LetGoRow {
    const char* name;
    void (*letGo)(DriveWindowTest&, TFMain&);
};

class DriveWindowLetGo : public DriveWindowTest, public ::testing::WithParamInterface<LetGoRow> {};

TEST_P(DriveWindowLetGo, StopsAtOnceAndTheHeldKeyDrivesNoMore) {
    StartDriving();
    QWidget* button = Focused();
    QTest::keyPress(button, Qt::Key_Up);
    EXPECT_EQ(Next(), kForward);
    GetParam().letGo(*this, *window);
    EXPECT_EQ(Next(), kStop);
    EXPECT_FALSE(window->Motion().Driving());
    window->Motion().SetInterval(10ms);
    EXPECT_TRUE(OnlyStopsWithin(100ms)) << "the key still held sends nothing more";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DriveWindowLetGo,
    ::testing::Values(
        LetGoRow{"FocusToAField",
                 [](DriveWindowTest&, TFMain& w) { w.Controls().EditUDPIP->setFocus(); }},
        LetGoRow{"WindowMinimised", [](DriveWindowTest&, TFMain& w) { w.showMinimized(); }},
        LetGoRow{"WindowDeactivated",
                 [](DriveWindowTest&, TFMain& w) {
                     QEvent deactivate(QEvent::WindowDeactivate);
                     QApplication::sendEvent(&w, &deactivate);
                 }},
        LetGoRow{"DriveTurnedOff",
                 [](DriveWindowTest&, TFMain& w) { w.Controls().BDrive->click(); }},
        LetGoRow{"EscapePressed",
                 [](DriveWindowTest&, TFMain& w) {
                     QTest::keyClick(w.Controls().BDrive, Qt::Key_Escape);
                 }},
        LetGoRow{"WindowClosed", [](DriveWindowTest&, TFMain& w) { w.close(); }}),
    RowName());

// Stop, by the button or Escape, goes on every open link; Go and driving stay on UDP.
TEST_F(DriveWindowTest, StopAlsoGoesOverTheOpenSerialPort) {
    PseudoTerminal robotLine;
    StartDriving();
    Ui().EditSerialName->setText(robotLine.Path());
    Ui().BOpenSerial->click();
    ASSERT_TRUE(window->Session().SerialOpen());
    Ui().BDrive->setFocus();
    QTest::keyPress(Focused(), Qt::Key_Up);
    EXPECT_EQ(Next(), kForward);
    QTest::keyRelease(Focused(), Qt::Key_Up);
    EXPECT_EQ(Next(), kStop);
    EXPECT_EQ(robotLine.Read(18), kStop);
    Ui().BGo->click();
    EXPECT_EQ(Next(), kForward);
    QTest::keyClick(Ui().EditUDPIP, Qt::Key_Escape);
    EXPECT_EQ(Next(), kStop);
    EXPECT_EQ(robotLine.Read(18), kStop);
    EXPECT_EQ(robotLine.ReadFor(), "");
}

// A gamepad drives with its left stick while a shoulder button is held; letting go of the
// button or unplugging the pad stops the robot.
TEST_F(DriveWindowTest, GamepadDrivesOnlyWithTheDeadManHeld) {
    StartDriving();
    window->Gamepad().SetPollIntervals(5ms, 20ms);
    harness::VirtualGamepad pad("Bench Pad");
    ASSERT_TRUE(pad.Plugged()) << pad.Error();
    ASSERT_TRUE(WaitUntil([&] { return Ui().LabelGamepad->text().contains("Bench Pad"); }))
        << Ui().LabelGamepad->text().toStdString();

    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768); // full ahead, no dead-man yet
    EXPECT_TRUE(robot.NothingWithin(100ms));
    pad.SetButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    EXPECT_EQ(Next(), kForward);
    pad.SetButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    EXPECT_EQ(Next(), kStop);
    EXPECT_TRUE(robot.NothingWithin(100ms));

    // The window losing the focus lets go, and a pad moved meanwhile drives nothing.
    pad.SetButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    EXPECT_EQ(Next(), kForward);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(window.get(), &deactivate);
    EXPECT_EQ(Next(), kStop);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTY, -16000);
    EXPECT_TRUE(robot.NothingWithin(100ms));
    other.close();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    EXPECT_TRUE(robot.NothingWithin(100ms))
        << "the dead-man held through the let-go drives no more";
    pad.SetButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    ProcessEventsFor(50ms); // seen up by a poll
    pad.SetButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    EXPECT_EQ(Next(), kForward);
    pad.Unplug();
    EXPECT_EQ(Next(), kStop);
    EXPECT_TRUE(WaitUntil([&] { return Ui().LabelGamepad->text() == "No gamepad"; }));
    EXPECT_TRUE(robot.NothingWithin(100ms));
}

TEST_F(DriveWindowTest, DriveIsOffAtStartAndNeverStored) {
    StartDriving();
    window->close();
    EXPECT_EQ(ReadConfig()->find("Drive"), std::string::npos);
    window = std::make_unique<TFMain>();
    EXPECT_FALSE(Ui().BDrive->isChecked());
}

} // namespace window_drive_test
} // namespace torvane::testing
