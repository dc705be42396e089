// The serial link as the operator uses it: open and close by name, received frames,
// "Send Raw", auto-open, and a device pulled away while open.
#include "window_fixture.h"

#include "app/lamp.h"
#include "app/serial_name_completion.h"
#include "test_support/replug_line.h"
#include "test_support/serial_pty.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QTest>

#include <sys/resource.h>

namespace torvane::testing {
namespace window_serial_test {

// A pseudo-terminal stands in for the serial device: the window opens its path by name, while the
// test reads and writes the other end. Most checks pair that end with what the operator sees,
// namely the lamp, readouts, status bar and dialogs, and some also watch the UDP side for what was
// or was not sent. Tests that start with auto-open use Build() and Show() separately, because the
// fields have to be filled in between. The processor time measured here lets the pulled-device
// test show that the event loop comes to rest.
std::chrono::microseconds ProcessCpuTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // A timeval holds whole seconds and the remaining microseconds apart: 1 s and 250000 us add up
    // to 1250000 us.
    const auto total = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    // System time counts as well as user time, because a loop of failing reads spends much of its
    // time in the kernel.
    return total(usage.ru_utime) + total(usage.ru_stime);
}

class SerialWindowTest : public WindowTest {
protected:
    // The window must already be built. The return type has to be void, as ASSERT_TRUE leaves the
    // function with a plain return.
    void OpenDevice() {
        Ui().EditSerialName->setText(pty.Path());
        Ui().BOpenSerial->click();
        ASSERT_TRUE(window->Session().SerialOpen());
        window->Session().DropFramesUnderWay();
    }

    PseudoTerminal pty;
};

TEST_F(SerialWindowTest, OpenShowsFramesAndCloseTurnsTheLampRed) {
    BuildAndShow();
    EXPECT_EQ(Ui().ShapeSerialState->BrushColor(), clRed);
    OpenDevice();
    EXPECT_EQ(Ui().ShapeSerialState->BrushColor(), clGreen);

    Ui().CBRawDebug->setChecked(true);
    // The pieces break inside frames, so the link has to join them: V000005DC is 1500, M00000064
    // is 100 and N00000007 is 7. The final "7" completes the last frame, which is why waiting for
    // the M1 readout is enough before checking the other two.
    for (const char* piece : {"V00000", "5DC", "M0000", "0064\r\nN0000000", "7"})
        pty.Write(piece);
    ASSERT_TRUE(WaitUntil([&] { return Ui().EditM1Speed->text() == "7"; }));
    EXPECT_EQ(Ui().EditBatVoltageRaw->text(), QStringLiteral("1500"));
    EXPECT_EQ(Ui().EditM0Speed->text(), QStringLiteral("100"));
    EXPECT_EQ(Ui().ShapeComBlink->BrushColor(), clGreen);
    // The log breaks only where the stream had a line end, so V and M stand together on one line
    // although they are separate frames.
    EXPECT_TRUE(LogBecomes(QStringLiteral("V000005DCM00000064\nN00000007")));

    Ui().BCloseSerial->click();
    EXPECT_FALSE(window->Session().SerialOpen());
    EXPECT_EQ(Ui().ShapeSerialState->BrushColor(), clRed);
    Ui().BCloseSerial->click(); // closing a closed port changes nothing
    EXPECT_EQ(Ui().ShapeSerialState->BrushColor(), clRed);
    EXPECT_TRUE(dialogs.texts.empty());
}

TEST_F(SerialWindowTest, SendRawWritesExactlyTheTextThenSendsItByUdp) {
    BuildAndShow();
    OpenDevice();
    Ui().BSendRaw->click();
    EXPECT_EQ(pty.Read(5), "R0000");
    // Reading on and getting nothing shows that no line ending was added and the text was not
    // written twice.
    EXPECT_EQ(pty.ReadFor(), "");
    EXPECT_EQ(robot.Next().data(), QByteArray("R0000"));
}

// The status bar says a command went out and by which links: Go by UDP; Stop by UDP, and by
// serial too once the port is open.
TEST_F(SerialWindowTest, EachCommandSaysItWentOutAndByWhichLinks) {
    BuildAndShow();
    Ui().BGo->click();
    EXPECT_EQ(robot.Next().data(), QByteArray("S006405DCS016405DC"));
    EXPECT_EQ(Ui().StatusBar->currentMessage(), QStringLiteral("Go sent by UDP."));
    Ui().BStop->click();
    EXPECT_EQ(Ui().StatusBar->currentMessage(), QStringLiteral("Stop sent by UDP."));
    OpenDevice();
    // This time Stop comes from Escape pressed in a text field, so the key has to work while an
    // input has the focus.
    QTest::keyClick(Ui().EditUDPIP, Qt::Key_Escape);
    EXPECT_EQ(Ui().StatusBar->currentMessage(), QStringLiteral("Stop sent by UDP and serial."));
    // Two nine-character frames make the 18 bytes, the same text that goes out by UDP.
    EXPECT_EQ(pty.Read(18), "S00FF0000S01FF0000");
}

TEST_F(SerialWindowTest, EmptyRawTextWritesNothingAndUdpRefusesIt) {
    BuildAndShow();
    OpenDevice();
    Ui().EditSendRaw->clear();
    Ui().BSendRaw->click();
    EXPECT_EQ(pty.ReadFor(), "");
    // Exactly one message is expected. It comes from the UDP send, so the serial side has to pass
    // over empty text without a dialog of its own.
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"Invalid buffersize 0 in Send."});
}

TEST_F(SerialWindowTest, OpenFailuresAreReportedAndLeaveTheLamp) {
    BuildAndShow();
    Ui().EditSerialName->clear();
    Ui().BOpenSerial->click();
    Ui().EditSerialName->setText(QStringLiteral("/dev/torvane-missing"));
    Ui().BOpenSerial->click();
    // Both failures are compared in the order they were made. The empty name leaves a gap before
    // the full stop and carries no reason, while the missing path has its reason in brackets.
    EXPECT_EQ(
        dialogs.Messages(),
        (std::vector<std::string>{"Could not open device .",
                                  "Could not open device /dev/torvane-missing (no such device)."}));
    EXPECT_FALSE(window->Session().SerialOpen());
    EXPECT_EQ(Ui().ShapeSerialState->BrushColor(), clRed);
}

// "Send Serial" was a dead button.
TEST_F(SerialWindowTest, SendSerialWritesTheChannelValueFrameOrSaysThePortIsClosed) {
    BuildAndShow();
    Ui().BSerialSend->click();
    // A closed port is reported in the status bar only; the check for no dialogs at the end of the
    // test covers this click too.
    EXPECT_TRUE(Ui().StatusBar->currentMessage().contains(QStringLiteral("not open")));
    EXPECT_EQ(pty.ReadFor(), "");

    OpenDevice();
    Ui().EditSendChannel->setText(QStringLiteral("M"));
    Ui().EditSendValue->setText(QStringLiteral("-1500"));
    Ui().BSerialSend->click();
    // The value is sent as 32-bit two's complement in hex: 1500 is 0x5DC, and 0x100000000 - 0x5DC
    // gives FFFFFA24.
    EXPECT_EQ(pty.Read(9), "MFFFFFA24");
    EXPECT_EQ(pty.ReadFor(), "");
    EXPECT_TRUE(robot.NothingWithin(50ms)) << "Send Serial sends nothing by UDP";
    EXPECT_TRUE(dialogs.texts.empty());
}

// At start-up "Serial Port" already has the focus, so going to it is not the only moment the
// operator expects the list.
TEST_F(SerialWindowTest, PortListIsOfferedWhenClickingOrTypingInTheFocusedField) {
    // The lister below captures this list by reference, so it is declared outside the loop and
    // outlives each window that uses it.
    const QStringList ports{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB0")};
    for (const bool click : {true, false}) {
        SCOPED_TRACE(click ? "click" : "type");
        BuildAndShow();
        // A fixed list keeps the row count of 2 independent of the ports the machine really has.
        window->findChild<SerialNameCompletion*>()->SetPortLister([&] { return ports; });
        Ui().EditSerialName->setFocus(Qt::ActiveWindowFocusReason);
        Ui().EditSerialName->clear();
        if (click) {
            QTest::mouseClick(Ui().EditSerialName, Qt::LeftButton);
            ASSERT_NE(Ui().EditSerialName->completer(), nullptr);
            EXPECT_EQ(Ui().EditSerialName->completer()->model()->rowCount(), 2);
        }
        // The typed text is a prefix of both names, so the completer has matches to show in its
        // popup.
        QTest::keyClicks(Ui().EditSerialName, QStringLiteral("/dev/tty"));
        ASSERT_NE(Ui().EditSerialName->completer(), nullptr);
        EXPECT_TRUE(
            WaitUntil([&] { return Ui().EditSerialName->completer()->popup()->isVisible(); }));
        // Each pass needs a new window, so that the list offered after a click cannot help the
        // typing pass.
        window.reset();
    }
}

TEST_F(SerialWindowTest, OpenWhileOpenStaysOnTheFirstDevice) {
    BuildAndShow();
    OpenDevice();
    PseudoTerminal other;
    Ui().EditSerialName->setText(other.Path());
    Ui().BOpenSerial->click();
    EXPECT_TRUE(dialogs.texts.empty());
    EXPECT_EQ(Ui().ShapeSerialState->BrushColor(), clGreen);
    // The green lamp does not tell which device is open. The bytes do: they arrive at the first
    // terminal and none reach the second.
    Ui().BSendRaw->click();
    EXPECT_EQ(pty.Read(5), "R0000");
    EXPECT_EQ(other.ReadFor(), "");
}

TEST_F(SerialWindowTest, AutoOpensAtStart) {
    // The name and the check box have to be set before Show(), which is when the automatic opening
    // takes place.
    Build();
    Ui().EditSerialName->setText(pty.Path());
    Ui().CBAutoOpen->setChecked(true);
    Show();
    EXPECT_TRUE(dialogs.texts.empty());
    EXPECT_TRUE(window->Session().SerialOpen());
    EXPECT_EQ(Ui().ShapeSerialState->BrushColor(), clGreen);
    EXPECT_TRUE(window->Session().UdpListening());
}

// A pulled device once left the lamp green, and the port's read errors kept a core busy.
TEST_F(SerialWindowTest, PulledDeviceClosesThePortQuietly) {
    BuildAndShow();
    OpenDevice();
    // Closing the master end hangs up the side the window has open, much as pulling out an adapter
    // would.
    pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return !window->Session().SerialOpen(); }));
    EXPECT_EQ(Ui().ShapeSerialState->BrushColor(), clRed);
    EXPECT_TRUE(Ui().StatusBar->currentMessage().contains(pty.Path()));
    EXPECT_TRUE(dialogs.texts.empty());

    const auto before = ProcessCpuTime();
    ProcessEventsFor(300ms);
    // A loop spinning on read errors would use close to the whole 300 ms; the limit of 60 ms is a
    // fifth of that and leaves room for ordinary work.
    EXPECT_LT(ProcessCpuTime() - before, 60ms) << "the event loop is not idle";
}

// With "Auto" checked, a device pulled and plugged back is reopened by itself; "Close" ends
// the waiting.
TEST_F(SerialWindowTest, AutoReopensAPulledDeviceWhenItComesBackUntilClose) {
    ReplugLine line;
    Build();
    // A short interval set before the port first opens keeps the waits for reopening brief.
    window->Session().SetSerialRetryInterval(20ms);
    Ui().EditSerialName->setText(line.Name());
    Ui().CBAutoOpen->setChecked(true);
    Show();
    ASSERT_TRUE(window->Session().SerialOpen());

    line.Pull();
    ASSERT_TRUE(WaitUntil([&] { return window->Session().SerialWaitingForDevice(); }));
    window->ShowHealth();
    EXPECT_EQ(window->findChild<QLabel*>("SerialHealth")->text(),
              QStringLiteral("Serial: lost, waiting for the device"));
    EXPECT_EQ(Ui().ShapeSerialState->BrushColor(), clRed);

    line.Plug();
    ASSERT_TRUE(WaitUntil([&] { return window->Session().SerialOpen(); }));
    EXPECT_EQ(Ui().ShapeSerialState->BrushColor(), clGreen);
    // An open port and a green lamp are not enough: a frame has to come through the reopened
    // device and reach the readout.
    line.Line().Write("M00000009");
    EXPECT_TRUE(WaitUntil([&] { return Ui().EditM0Speed->text() == QStringLiteral("9"); }));

    line.Pull();
    ASSERT_TRUE(WaitUntil([&] { return window->Session().SerialWaitingForDevice(); }));
    Ui().BCloseSerial->click();
    line.Plug();
    // 200 ms is ten retry intervals of 20 ms, so a retry still running after Close would have had
    // time to reopen the device.
    ProcessEventsFor(200ms);
    EXPECT_FALSE(window->Session().SerialOpen()) << "Close ends the waiting";
    EXPECT_TRUE(dialogs.texts.empty());
}

TEST_F(SerialWindowTest, ClosingTheWindowClosesThePort) {
    BuildAndShow();
    OpenDevice();
    window->close();
    // Checked with no event processing in between and with the window object still alive, so
    // close() itself has to release the port rather than the destructor.
    EXPECT_FALSE(window->Session().SerialOpen());
    // The device is free again for another program.
    SerialPortLink next;
    // The fixture still holds the master end, so the path remains valid for a second link to open.
    next.SetDevice(pty.Path());
    EXPECT_NO_THROW(next.OpenPort());
}

} // namespace window_serial_test
} // namespace torvane::testing
