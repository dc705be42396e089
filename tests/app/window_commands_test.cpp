// What each operator action sends: exact datagram bytes, source port and errors.
#include "window_fixture.h"

#include "app/readouts_panel.h"
#include "app/serial_name_completion.h"

#include "test_support/socket_faults.h"
#include <QAbstractItemView>
#include <QCompleter>

#include <QStatusBar>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace torvane::testing {
namespace window_commands_test {

using CommandTest = WindowTest;

// One Go case: four field texts and the datagram they must produce. Each motor takes nine
// characters: S, two digits for the motor, two hex digits of acceleration, four hex digits of
// speed. Acceleration 100 and speed 1500 on motor 0 give S00, 64 and 05DC.
struct GoRow {
    const char* name;
    const char* m0Speed;
    const char* m0Acc;
    const char* m1Speed;
    const char* m1Acc;
    const char* sent;
};

class GoTest : public WindowTest, public ::testing::WithParamInterface<GoRow> {};

// The values go in as text, so that parsing, defaults and truncation are tested together with the
// frame layout.
TEST_P(GoTest, SendsTheSetPointsFromTheListenPort) {
    const GoRow& row = GetParam();
    BuildAndShow();
    Ui().EditM0SetSpeed->setText(QString::fromLatin1(row.m0Speed));
    Ui().EditM0SetAcc->setText(QString::fromLatin1(row.m0Acc));
    Ui().EditM1SetSpeed->setText(QString::fromLatin1(row.m1Speed));
    Ui().EditM1SetAcc->setText(QString::fromLatin1(row.m1Acc));
    Ui().BGo->click();
    const QNetworkDatagram datagram = robot.Next();
    EXPECT_EQ(datagram.data().toStdString(), row.sent);
    EXPECT_EQ(datagram.senderPort(), ListenPort());
    // Both motors must travel in the single datagram already read; a second one, such as a frame
    // per motor, would fail here.
    EXPECT_TRUE(robot.NothingWithin(50ms));
}

// A negative speed is sent as 16-bit two's complement, so -1500 becomes FA24. Text that is no
// number gives speed 0 and acceleration 100 (64 hex). Larger numbers keep only their low bits:
// 70000 is 0x11170 and leaves 1170, 300 is 0x12C and leaves 2C, 65536 leaves 0000, and -1 as an
// acceleration leaves FF. Both $ and 0x mark hex, while % marks binary, so %11 is 03.
INSTANTIATE_TEST_SUITE_P(
    Fields, GoTest,
    ::testing::Values(GoRow{"StartTexts", "1500", "100", "1500", "100", "S006405DCS016405DC"},
                      GoRow{"NegativeSpeed", "-1500", "100", "0", "100", "S0064FA24S01640000"},
                      GoRow{"NotNumbersTakeDefaults", "abc", "x", "", "", "S00640000S01640000"},
                      GoRow{"CutToTheirWidths", "70000", "300", "65536", "-1",
                            "S002C1170S01FF0000"},
                      GoRow{"HexInput", "$10", "$FF", "0x20", "%11", "S00FF0010S01030020"}),
    RowName());

// The stop frame carries speed 0 with acceleration FF for both motors. The 1234 typed first would
// show up as 04D2 if the stop read the speed field.
TEST_F(CommandTest, StopAndEscapeSendZeroSpeedsWhateverTheFields) {
    BuildAndShow();
    Ui().EditM0SetSpeed->setText(QStringLiteral("1234"));
    Ui().BStop->click();
    EXPECT_EQ(robot.Next().data(), QByteArray("S00FF0000S01FF0000"));

    // Escape from a field above the pages, while the Data page is not showing.
    Ui().PageControl->setCurrentWidget(Ui().TabConfig);
    Ui().EditUDPIP->setFocus();
    QTest::keyClick(Ui().EditUDPIP, Qt::Key_Escape);
    EXPECT_EQ(robot.Next().data(), QByteArray("S00FF0000S01FF0000"));

    QTest::keyClick(Ui().EditBatVoltageConv, Qt::Key_Escape);
    EXPECT_EQ(robot.Next().data(), QByteArray("S00FF0000S01FF0000"));
}

// Escape is the operator's emergency key: no control keeps it to itself, and a modifier
// held for something else (Shift, Ctrl) does not stop it.
TEST_F(CommandTest, EscapeStopsFromTheLogAndWithModifiersOnceEach) {
    BuildAndShow();
    Ui().PageControl->setCurrentWidget(Ui().TabDebug);
    Ui().MemoDebug->setFocus();
    QTest::keyClick(Ui().MemoDebug, Qt::Key_Escape);
    EXPECT_EQ(robot.Next().data(), QByteArray("S00FF0000S01FF0000"));
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        QTest::keyClick(Ui().EditUDPIP, Qt::Key_Escape, modifiers);
        EXPECT_EQ(robot.Next().data(), QByteArray("S00FF0000S01FF0000"));
    }
    // Unlike NothingWithin, this check names the stop frame, so it is a datagram with other
    // content that fails it.
    EXPECT_TRUE(robot.NothingElseWithin("S00FF0000S01FF0000", 50ms));
}

// An open completion popup takes the keyboard and would normally use up Escape just to close
// itself. Here the one key press must do both: send the stop and close the list.
TEST_F(CommandTest, EscapeWithTheSerialPortListOpenStopsAndClosesTheList) {
    BuildAndShow();
    auto* completion = window->findChild<SerialNameCompletion*>();
    ASSERT_NE(completion, nullptr);
    // A fixed list makes the completions independent of the serial ports this machine has. Both
    // names start with the text typed below, so the popup has something to offer.
    completion->SetPortLister([] {
        return QStringList{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB0")};
    });
    // As the operator does it: to "Serial Port" from another field, then type.
    Ui().EditUDPIP->setFocus();
    Ui().EditSerialName->setFocus(Qt::TabFocusReason);
    Ui().EditSerialName->clear();
    QTest::keyClicks(Ui().EditSerialName, QStringLiteral("/dev/tty"));
    QCompleter* completer = Ui().EditSerialName->completer();
    ASSERT_NE(completer, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return completer->popup()->isVisible(); }));

    // The key goes to the popup and not to the edit field, because an open popup is what receives
    // the operator's keys.
    QTest::keyClick(completer->popup(), Qt::Key_Escape);
    EXPECT_EQ(robot.Next().data(), QByteArray("S00FF0000S01FF0000"));
    EXPECT_FALSE(completer->popup()->isVisible());
    EXPECT_TRUE(robot.NothingElseWithin("S00FF0000S01FF0000", 50ms));
}

// Return must not press a default button from an ordinary field, or a stray key could send a
// command. In the log it keeps its normal editing meaning.
TEST_F(CommandTest, EnterInOtherFieldsSendsNothingAndStartsALineInTheLog) {
    BuildAndShow();
    QTest::keyClick(Ui().EditUDPIP, Qt::Key_Return);
    QTest::keyClick(Ui().EditM0SetSpeed, Qt::Key_Return);
    EXPECT_TRUE(robot.NothingWithin());
    Ui().PageControl->setCurrentWidget(Ui().TabDebug);
    Ui().MemoDebug->moveCursor(QTextCursor::End);
    QTest::keyClick(Ui().MemoDebug, Qt::Key_Return);
    // The whole text is compared, so this also requires the log to be empty before the key press.
    EXPECT_EQ(Ui().MemoDebug->toPlainText(), QStringLiteral("\n"));
}

// One channel and value pair with its expected frame: the first byte of the channel, then the
// value as eight hex digits.
struct SendUdpRow {
    const char* name;
    const char* channel;
    const char* value;
    const char* sent; // nullptr: nothing is sent
};

class SendUdpTest : public WindowTest, public ::testing::WithParamInterface<SendUdpRow> {};

TEST_P(SendUdpTest, SendsOneChannelValueFrame) {
    const SendUdpRow& row = GetParam();
    BuildAndShow();
    // The channel is decoded as UTF-8 because one row holds a two-byte character; Latin-1 would
    // turn it into two characters.
    Ui().EditSendChannel->setText(QString::fromUtf8(row.channel));
    Ui().EditSendValue->setText(QString::fromLatin1(row.value));
    Ui().BUDPSend->click();
    if (row.sent) {
        const QNetworkDatagram datagram = robot.Next();
        EXPECT_EQ(datagram.data().toStdString(), row.sent);
        EXPECT_EQ(datagram.senderPort(), ListenPort());
    } else {
        EXPECT_TRUE(robot.NothingWithin());
    }
    // Checked for every row: neither an unreadable value nor an empty channel may raise a dialog.
    EXPECT_TRUE(dialogs.texts.empty());
}

// Decimal input must fit a signed 32-bit number: 4294967295 does not and is sent as 0, like text
// that is no number, while the same bits written as $FFFFFFFF pass. Only one byte of the channel
// is sent, even when that splits a character: C3 A9 leaves C3. That expected text is written as
// two literals because a hex escape would otherwise swallow the digits after it.
INSTANTIATE_TEST_SUITE_P(Fields, SendUdpTest,
                         ::testing::Values(SendUdpRow{"StartTexts", "M", "12", "M0000000C"},
                                           SendUdpRow{"Negative", "V", "-1", "VFFFFFFFF"},
                                           SendUdpRow{"NotANumber", "M", "abc", "M00000000"},
                                           SendUdpRow{"Hex", "M", "$FF", "M000000FF"},
                                           SendUdpRow{"HexAllOnes", "M", "$FFFFFFFF", "MFFFFFFFF"},
                                           SendUdpRow{"OutsideSignedRange", "M", "4294967295",
                                                      "M00000000"},
                                           SendUdpRow{"OnlyFirstByte", "ab", "12", "a0000000C"},
                                           SendUdpRow{"NonAsciiFirstByte", "\xc3\xa9", "1",
                                                      "\xc3"
                                                      "00000001"},
                                           SendUdpRow{"EmptyChannel", "", "12", nullptr}),
                         RowName());

// The text leaves as UTF-8 with no frame or terminator added, so the five characters of the second
// text become six bytes.
TEST_F(CommandTest, SendRawGoesByUdpExactlyAsTyped) {
    BuildAndShow();
    Ui().BSendRaw->click();
    EXPECT_EQ(robot.Next().data(), QByteArray("R0000"));
    Ui().EditSendRaw->setText(QStringLiteral("héllo"));
    Ui().BSendRaw->click();
    EXPECT_EQ(robot.Next().data(), QByteArray("h\xc3\xa9llo"));
}

// Return in the channel or value field also sends the raw text, not a channel frame. The keypad's
// Enter with Ctrl held must do the same.
TEST_F(CommandTest, EnterInTheSendFieldsPressesSendRaw) {
    BuildAndShow();
    for (QLineEdit* edit : {Ui().EditSendRaw, Ui().EditSendChannel, Ui().EditSendValue}) {
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(robot.Next().data(), QByteArray("R0000")) << edit->objectName().toStdString();
    }
    QTest::keyClick(Ui().EditSendValue, Qt::Key_Enter, Qt::ControlModifier);
    EXPECT_EQ(robot.Next().data(), QByteArray("R0000"));
}

// One failing Send Raw. ROBOT in the port or message stands for the robot socket's port, which is
// known only at run time.
struct SendErrorRow {
    const char* name;
    const char* ip;
    const char* port;
    const char* raw;
    const char* message;
};

class SendErrorTest : public WindowTest, public ::testing::WithParamInterface<SendErrorRow> {};

TEST_P(SendErrorTest, SendRawReportsAndSendsNothing) {
    const SendErrorRow& row = GetParam();
    BuildAndShow();
    Ui().EditUDPIP->setText(QString::fromLatin1(row.ip));
    Ui().EditUDPSendPort->setText(QString::fromLatin1(row.port).replace(
        QStringLiteral("ROBOT"), QString::number(robot.Port())));
    Ui().EditSendRaw->setText(QString::fromLatin1(row.raw));
    Ui().BSendRaw->click();
    QString message = QString::fromLatin1(row.message);
    message.replace(QStringLiteral("ROBOT"), QString::number(robot.Port()));
    // Comparing the whole list requires exactly one dialog with exactly this text.
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{message.toStdString()});
    EXPECT_TRUE(robot.NothingWithin());
}

INSTANTIATE_TEST_SUITE_P(Fields, SendErrorTest,
                         ::testing::Values(SendErrorRow{"EmptyPort", "127.0.0.1", "", "R0000",
                                                        "\"\" is an invalid integer."},
                                           SendErrorRow{"PortNotANumber", "127.0.0.1", "abc",
                                                        "R0000", "\"abc\" is an invalid integer."},
                                           SendErrorRow{"ColonInTheAddress", "127.0.0.1:99",
                                                        "ROBOT", "R0000",
                                                        "\"99:ROBOT\" is an invalid integer."},
                                           SendErrorRow{"EmptyText", "127.0.0.1", "ROBOT", "",
                                                        "Invalid buffersize 0 in Send."}),
                         RowName());

// Go with a bad port is reported like Send Raw; the stop after it cannot go out either, which
// only the status bar says (window_stop_not_sent_test).
TEST_F(CommandTest, GoWithABadPortIsReportedLikeSendRaw) {
    BuildAndShow();
    Ui().EditUDPSendPort->setText(QString());
    Ui().BGo->click();
    QTest::keyClick(Ui().EditUDPIP, Qt::Key_Escape);
    // The list holds a single message, the one from Go, so the failed stop must not have opened a
    // second dialog.
    EXPECT_EQ(dialogs.Messages(), (std::vector<std::string>{"\"\" is an invalid integer."}));
}

// A firewall rule of this machine that drops the datagram (EPERM from the kernel, which a
// filter of the death test's child process stands in for) is a status-bar line, not a modal
// dialog, and the console keeps hearing the robot. The child exits 0 when all went as it should.
// The window listens before the child is forked: Qt's proxy lookup, which a bind makes, waits
// for a thread that a forked child does not have.
void GoRefusedByTheSystem(TFMain& window, RobotSocket& robot, const DialogRecorder& dialogs) {
    // The child reports through its exit code, since a failed expectation in it would not reach
    // the parent. _Exit ends it without running destructors or exit handlers on the state copied
    // from the parent.
    const auto exitUnless = [](bool holds, const char* what) {
        if (!holds) {
            std::fprintf(stderr, "failed: %s\n", what);
            std::_Exit(1);
        }
    };
    const quint16 port = window.Session().UdpLocalPort();
    // Only the window's own socket is refused, found by its local port; the robot's socket lives
    // in the same process and must still send below. Where the filter cannot be installed the
    // child exits 0, so the test passes without checking anything.
    if (!RefuseSendsFrom(FindDatagramDescriptor(port), EPERM)) {
        std::fprintf(stderr, "no seccomp filter here\n");
        std::_Exit(0);
    }
    window.Controls().BGo->click();
    // The message is read straight after the click with no event processing between, so the
    // refusal has to be reported within the click itself.
    const QString line = window.statusBar()->currentMessage();
    exitUnless(dialogs.texts.empty(), "no dialog");
    exitUnless(line.contains(QStringLiteral("127.0.0.1:%1").arg(robot.Port())) &&
                   line.contains(QStringLiteral("refused")),
               "the status bar names the refused target");
    exitUnless(window.Session().UdpListening(), "the socket stays open");
    // The value 7 arriving in the M1 speed field proves that the socket still receives after its
    // send failed.
    robot.SendTo(port, "N00000007");
    exitUnless(WaitUntil([&] { return window.Controls().EditM1Speed->text() == "7"; }),
               "the robot is still heard");
    std::_Exit(0);
}

using CommandDeathTest = WindowTest;

TEST_F(CommandDeathTest, SendRefusedBySystemIsAStatusLineAndListeningGoesOn) {
    // The fast style forks at the EXPECT_EXIT statement and goes on from there, with the window
    // already listening. The threadsafe style would run the test again from its start in the
    // child, including the bind.
    GTEST_FLAG_SET(death_test_style, "fast");
    BuildAndShow();
    ASSERT_TRUE(window->Session().UdpListening());
    EXPECT_EXIT(GoRefusedByTheSystem(*window, robot, dialogs), ::testing::ExitedWithCode(0), "");
}

// The two fields are read one after the other, and each is stored before the next is parsed. A bad
// factor leaves the old factor in place, and a bad threshold does not undo a good factor.
TEST_F(CommandTest, SetReadsFactorThenThreshold) {
    BuildAndShow();
    Ui().EditBatVoltageConv->setText(QStringLiteral("0,5"));
    Ui().BConfigSet->click();
    // A comma is not accepted as the decimal separator.
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"\"0,5\" is an invalid float."});
    EXPECT_DOUBLE_EQ(window->BatVoltageConvValue(), 0.003902912621359);

    Ui().EditBatVoltageConv->setText(QStringLiteral("0.5"));
    Ui().EditBatVoltageTresh->setText(QStringLiteral("abc"));
    Ui().BConfigSet->click();
    EXPECT_DOUBLE_EQ(window->BatVoltageConvValue(), 0.5);
    EXPECT_DOUBLE_EQ(window->BatVoltageTreshValue(), 10.0);

    // The new factor applies from the next battery frame.
    window->Readouts().HandleFrame('V', 10);
    // The frame is handed directly to the readouts, without the socket: 10 times the factor 0.5 is
    // shown as 5.00.
    EXPECT_EQ(Ui().EditBatVoltage->text(), QStringLiteral("5.00"));
}

} // namespace window_commands_test
} // namespace torvane::testing
