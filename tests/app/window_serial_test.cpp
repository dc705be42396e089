// The serial link as the operator uses it: open and close by name, received frames,
// "Send Raw", auto-open, and a device pulled away while open.
#include "window_fixture.h"

#include "app/lamp.h"
#include "test_support/serial_pty.h"

#include <sys/resource.h>

namespace torvane::testing {
namespace {

std::chrono::microseconds ProcessCpuTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto total = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    return total(usage.ru_utime) + total(usage.ru_stime);
}

class SerialWindowTest : public WindowTest {
protected:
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
    for (const char* piece : {"V00000", "5DC", "M0000", "0064\r\nN0000000", "7"})
        pty.Write(piece);
    ASSERT_TRUE(WaitUntil([&] { return Ui().EditM1Speed->text() == "7"; }));
    EXPECT_EQ(Ui().EditBatVoltageRaw->text(), QStringLiteral("1500"));
    EXPECT_EQ(Ui().EditM0Speed->text(), QStringLiteral("100"));
    EXPECT_EQ(Ui().ShapeComBlink->BrushColor(), clGreen);
    EXPECT_TRUE(LogBecomes(QStringLiteral("MemoDebug\nV000005DCM00000064\nN00000007")));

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
    EXPECT_EQ(pty.ReadFor(), "");
    EXPECT_EQ(robot.Next().data(), QByteArray("R0000"));
}

TEST_F(SerialWindowTest, EmptyRawTextWritesNothingAndUdpRefusesIt) {
    BuildAndShow();
    OpenDevice();
    Ui().EditSendRaw->clear();
    Ui().BSendRaw->click();
    EXPECT_EQ(pty.ReadFor(), "");
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"Invalid buffersize 0 in Send."});
}

TEST_F(SerialWindowTest, OpenFailuresAreReportedAndLeaveTheLamp) {
    BuildAndShow();
    Ui().EditSerialName->clear();
    Ui().BOpenSerial->click();
    Ui().EditSerialName->setText(QStringLiteral("/dev/torvane-missing"));
    Ui().BOpenSerial->click();
    EXPECT_EQ(dialogs.Messages(),
              (std::vector<std::string>{"Could not open device .",
                                        "Could not open device /dev/torvane-missing."}));
    EXPECT_FALSE(window->Session().SerialOpen());
    EXPECT_EQ(Ui().ShapeSerialState->BrushColor(), clRed);
}

TEST_F(SerialWindowTest, OpenWhileOpenStaysOnTheFirstDevice) {
    BuildAndShow();
    OpenDevice();
    PseudoTerminal other;
    Ui().EditSerialName->setText(other.Path());
    Ui().BOpenSerial->click();
    EXPECT_TRUE(dialogs.texts.empty());
    EXPECT_EQ(Ui().ShapeSerialState->BrushColor(), clGreen);
    Ui().BSendRaw->click();
    EXPECT_EQ(pty.Read(5), "R0000");
    EXPECT_EQ(other.ReadFor(), "");
}

TEST_F(SerialWindowTest, AutoOpensAtStart) {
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
    pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return !window->Session().SerialOpen(); }));
    EXPECT_EQ(Ui().ShapeSerialState->BrushColor(), clRed);
    EXPECT_TRUE(Ui().StatusBar->currentMessage().contains(pty.Path()));
    EXPECT_TRUE(dialogs.texts.empty());

    const auto before = ProcessCpuTime();
    ProcessEventsFor(300ms);
    EXPECT_LT(ProcessCpuTime() - before, 60ms) << "the event loop is not idle";
}

TEST_F(SerialWindowTest, ClosingTheWindowClosesThePort) {
    BuildAndShow();
    OpenDevice();
    window->close();
    EXPECT_FALSE(window->Session().SerialOpen());
    // The device is free again for another program.
    SerialPortLink next;
    next.SetDevice(pty.Path());
    EXPECT_NO_THROW(next.OpenPort());
}

} // namespace
} // namespace torvane::testing
