// Received frames on the Data page, the blink lamp, and the UDP receive path.
#include "window_fixture.h"

#include "app/lamp.h"
#include "app/readouts_panel.h"
#include "app/traffic_log_feed.h"

#include <QCheckBox>
#include <QRegularExpression>

namespace torvane::testing {
namespace window_telemetry_test {

struct FrameRow {
    const char* name;
    std::string text; // fed to the window as one datagram
    const char* raw;
    const char* volts;
    const char* m0;
    const char* m1;
};

class FrameDisplayTest : public WindowTest, public ::testing::WithParamInterface<FrameRow> {};

TEST_P(FrameDisplayTest, ReadoutsShowTheLastFrames) {
    const FrameRow& row = GetParam();
    BuildAndShow();
    SendToConsole(QByteArray::fromStdString(row.text));
    // A datagram is shown once the events that follow its receipt have run.
    ASSERT_TRUE(WaitForDatagrams(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(Ui().EditBatVoltageRaw->text().toStdString(), row.raw);
    EXPECT_EQ(Ui().EditBatVoltage->text().toStdString(), row.volts);
    EXPECT_EQ(Ui().EditM0Speed->text().toStdString(), row.m0);
    EXPECT_EQ(Ui().EditM1Speed->text().toStdString(), row.m1);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameDisplayTest,
    ::testing::Values(FrameRow{"Battery1030", "V00000406", "1030", "4.02", "", ""},
                      FrameRow{"Battery2000", "V000007D0", "2000", "7.81", "", ""},
                      FrameRow{"BatteryZero", "V00000000", "0", "0.00", "", ""},
                      FrameRow{"BatteryMinusOne", "VFFFFFFFF", "-1", "0.00", "", ""},
                      FrameRow{"Motor0", "M000005DC", "", "", "1500", ""},
                      FrameRow{"Motor0Negative", "MFFFFFA24", "", "", "-1500", ""},
                      FrameRow{"Motor1Only", "N00000064", "", "", "", "100"},
                      FrameRow{"LastFrameOfAChunkWins", "M00000001M00000002\r\nM00000003", "", "",
                               "3", ""},
                      FrameRow{"MarkersChangeNothing", "+M00000007-N00000008*", "", "", "7", "8"},
                      FrameRow{"OtherChannelsIgnored",
                               "v00000001m00000001n00000001i00000001S00000001", "", "", "", ""}),
    RowName());

TEST_F(WindowTest, BatteryFramesBlinkTheLampUnlessMuted) {
    BuildAndShow();
    Lamp& lamp = *Ui().ShapeComBlink;
    const QColor expected[] = {clGreen, clLime, clGreen, clLime};
    for (const QColor& colour : expected) {
        window->Readouts().HandleFrame('V', 1);
        EXPECT_EQ(lamp.BrushColor(), colour);
    }
    Ui().CBComBlinkMute->setChecked(true);
    window->Readouts().HandleFrame('V', 2000);
    EXPECT_EQ(lamp.BrushColor(), clLime);
    EXPECT_EQ(Ui().EditBatVoltageRaw->text(), QStringLiteral("2000"));
    Ui().CBComBlinkMute->setChecked(false);
    window->Readouts().HandleFrame('V', 1);
    EXPECT_EQ(lamp.BrushColor(), clGreen);
}

TEST_F(WindowTest, MutedFromTheStartTheLampStaysWhite) {
    Build();
    Ui().CBComBlinkMute->setChecked(true);
    window->show();
    window->Readouts().HandleFrame('V', 1030);
    EXPECT_EQ(Ui().ShapeComBlink->BrushColor(), clWhite);
    EXPECT_EQ(Ui().EditBatVoltage->text(), QStringLiteral("4.02"));
}

// Within one chunk only the lamp colour after the chunk can be seen: three battery frames
// in one datagram leave it where three separate frames would.
TEST_F(WindowTest, LampAfterAChunkMatchesFrameByFrame) {
    BuildAndShow();
    SendToConsole("V00000001V00000002V00000003");
    ASSERT_TRUE(WaitUntil([&] { return Ui().EditBatVoltageRaw->text() == "3"; }));
    EXPECT_EQ(Ui().ShapeComBlink->BrushColor(), clGreen);
}

TEST_F(WindowTest, FrameSplitOverDatagramsFromTwoSendersIsJoined) {
    Build();
    Ui().EditUDPIP->setText(QStringLiteral("localhost")); // a host name accepts every sender
    Show();
    RobotSocket other;
    SendToConsole("V0000");
    ASSERT_TRUE(WaitForDatagrams(1));
    other.SendTo(ListenPort(), "05DC");
    ASSERT_TRUE(WaitUntil([&] { return Ui().EditBatVoltageRaw->text() == "1500"; }));
}

TEST_F(WindowTest, FactorBeforeSetShowsZeroVolts) {
    Build();
    Ui().EditBatVoltageConv->setText(QStringLiteral("x"));
    window->show();
    ASSERT_EQ(dialogs.texts.size(), 1u);
    window->Readouts().HandleFrame('V', 2000);
    EXPECT_EQ(Ui().EditBatVoltage->text(), QStringLiteral("0.00"));
}

TEST_F(WindowTest, DatagramsFromOtherHostsAreNotDecoded) {
    Build();
    // The robot is at 127.0.0.2; our test socket sends from 127.0.0.1.
    Ui().EditUDPIP->setText(QStringLiteral("127.0.0.2"));
    window->show();
    SendToConsole("M00000011");
    SendToConsole("M00000012");
    ASSERT_TRUE(WaitUntil([&] { return window->Session().Counters(Link::Udp).ignored == 2; }));
    EXPECT_EQ(Ui().EditM0Speed->text(), QString());
    EXPECT_TRUE(Ui().StatusBar->currentMessage().contains(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(Ui().StatusBar->currentMessage().contains(QStringLiteral("2")));

    // Aiming at the sender lets its frames through again.
    AimAtRobot();
    SendToConsole("\nM00000013");
    ASSERT_TRUE(WaitUntil([&] { return Ui().EditM0Speed->text() == "19"; }));
}

TEST_F(WindowTest, BroadcastTargetAcceptsEverySender) {
    Build();
    Ui().EditUDPIP->setText(QStringLiteral("255.255.255.255"));
    Show();
    SendToConsole("N00000005");
    ASSERT_TRUE(WaitUntil([&] { return Ui().EditM1Speed->text() == "5"; }));
    EXPECT_EQ(window->Session().Counters(Link::Udp).ignored, 0);
}

// An empty datagram once closed the socket for the rest of the run.
TEST_F(WindowTest, EmptyDatagramKeepsListening) {
    BuildAndShow();
    Ui().CBRawDebug->setChecked(true);
    SendToConsole(QByteArray());
    SendToConsole("M00000021");
    ASSERT_TRUE(WaitUntil([&] { return Ui().EditM0Speed->text() == "33"; }));
    EXPECT_TRUE(window->Session().UdpListening());
    EXPECT_EQ(Ui().ShapeUDPState->BrushColor(), clGreen);
    EXPECT_TRUE(LogBecomes(QStringLiteral("M00000021")));
}

TEST_F(WindowTest, RawDebugGatesTheLogPerDatagram) {
    BuildAndShow();
    SendToConsole("M00000001");
    ASSERT_TRUE(WaitUntil([&] { return Ui().EditM0Speed->text() == "1"; }));
    Ui().CBRawDebug->setChecked(true);
    SendToConsole("M00000002\r\n");
    ASSERT_TRUE(WaitUntil([&] { return Ui().EditM0Speed->text() == "2"; }));
    Ui().CBRawDebug->setChecked(false);
    SendToConsole("M00000003");
    ASSERT_TRUE(WaitUntil([&] { return Ui().EditM0Speed->text() == "3"; }));
    EXPECT_EQ(Ui().MemoDebug->toPlainText(), QStringLiteral("M00000002\n"));
}

// As a serial terminal can: each line with the time it came, its link and direction, and what
// the console sent as lines of their own.
TEST_F(WindowTest, LogMarksTimeLinkAndSentMessagesWhenAsked) {
    BuildAndShow();
    for (QCheckBox* box : {Ui().CBRawDebug, Ui().CBLogTime, Ui().CBLogLink, Ui().CBLogSent})
        box->setChecked(true);
    SendToConsole("M00000021\r\n");
    ASSERT_TRUE(WaitUntil([&] { return Ui().EditM0Speed->text() == "33"; }));
    Ui().BGo->click();
    ASSERT_TRUE(WaitUntil([&] { return Ui().MemoDebug->toPlainText().contains("tx]"); }));
    const QRegularExpression expected(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[udp rx\\] M00000021\n"
                       "\\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[udp tx\\] \\S+\n$"));
    EXPECT_TRUE(expected.match(Ui().MemoDebug->toPlainText()).hasMatch())
        << Ui().MemoDebug->toPlainText().toStdString();
}

// The moment the readouts show a datagram, its text still waits for the log's next flush:
// clearing the box then shows it at once, and closing the window drops it cleanly.
TEST_F(WindowTest, ClearingRawDebugShowsAtOnceWhatCameWhileChecked) {
    BuildAndShow();
    Ui().CBRawDebug->setChecked(true);
    QString logAtClearing;
    QObject::connect(Ui().EditM0Speed, &QLineEdit::textChanged, window.get(), [&] {
        Ui().CBRawDebug->setChecked(false);
        logAtClearing = Ui().MemoDebug->toPlainText();
    });
    SendToConsole("M00000002\r\n");
    ASSERT_TRUE(WaitUntil([&] { return !logAtClearing.isEmpty(); }));
    EXPECT_EQ(logAtClearing.toStdString(), "M00000002\n");
}

TEST_F(WindowTest, ClosingWithLogTextWaitingIsClean) {
    BuildAndShow();
    Ui().CBRawDebug->setChecked(true);
    const auto* feed = Ui().MemoDebug->findChild<TrafficLogFeed*>();
    ASSERT_NE(feed, nullptr);
    bool waitingAtClose = false;
    QObject::connect(Ui().EditM0Speed, &QLineEdit::textChanged, window.get(), [&] {
        waitingAtClose = feed->HasWaiting();
        window->close();
    });
    SendToConsole("M00000002");
    ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
    EXPECT_TRUE(waitingAtClose);
    window.reset();
    ProcessEventsFor(2 * kTrafficLogInterval); // past the moment the flush was due
    EXPECT_TRUE(dialogs.texts.empty());
}

// Chunks that arrive together reach the log in one append; a CR ending one of them must still
// count as a line break of its own.
TEST_F(WindowTest, SplitLineBreakOverDatagramsLeavesAnEmptyLine) {
    BuildAndShow();
    Ui().CBRawDebug->setChecked(true);
    SendToConsole("M00000001\r");
    SendToConsole("\nM00000002\r\n");
    ASSERT_TRUE(WaitUntil([&] { return Ui().EditM0Speed->text() == "2"; }));
    EXPECT_TRUE(LogBecomes(QStringLiteral("M00000001\n\nM00000002\n")));
}

} // namespace window_telemetry_test
} // namespace torvane::testing
