// The console telling the truth about its links: the health fields of the status bar, greyed
// readouts of quiet channels, and the low-battery warning.
#include "window_fixture.h"

#include "app/readout_look.h"
#include "app/readouts_panel.h"
#include "test_support/serial_pty.h"

#include <QLabel>
#include <QStatusBar>

namespace torvane::testing {
namespace window_health_test {

class HealthWindowTest : public WindowTest {
protected:
    // The window on a clock the test moves; the session stamps chunks with it.
    void BuildOnFakeClock() {
        Build();
        window->Session().SetClock([this] { return now; });
        Show();
    }

    const QLabel& Field(const char* name) { return *window->findChild<QLabel*>(name); }
    QString FieldText(const char* name) {
        window->ShowHealth();
        return Field(name).text();
    }

    void Deliver(const QByteArray& payload) {
        const std::uint64_t before = window->Session().Counters(Link::Udp).chunks;
        SendToConsole(payload);
        ASSERT_TRUE(WaitForDatagrams(before + 1));
        QCoreApplication::processEvents();
    }

    TrafficTime now{std::chrono::hours(1)};
};

TEST_F(HealthWindowTest, UdpGoesFromWaitingToLiveToStaleAndBackWithTheReadouts) {
    BuildOnFakeClock();
    EXPECT_EQ(FieldText("UdpHealth"), QStringLiteral("UDP: open, no data yet"));
    EXPECT_EQ(FieldText("SerialHealth"), QStringLiteral("Serial: closed"));

    Deliver("V00000406M00000064N00000065");
    now += 100ms; // the rate counts whole tenths of a second, this one once it is over
    EXPECT_EQ(FieldText("UdpHealth"), QStringLiteral("UDP: live · 3 frames/s"));
    EXPECT_EQ(ShownReadoutTone(*Ui().EditM0Speed), ReadoutTone::Normal);

    now += 1400ms; // longer than the stale time of 1 s
    EXPECT_EQ(FieldText("UdpHealth"), QStringLiteral("UDP: stale · last frame 1.5 s ago"));
    for (QLineEdit* readout :
         {Ui().EditBatVoltageRaw, Ui().EditBatVoltage, Ui().EditM0Speed, Ui().EditM1Speed})
        EXPECT_EQ(ShownReadoutTone(*readout), ReadoutTone::Stale)
            << readout->objectName().toStdString();

    // The next frame of a channel brings its readout back at once; the others stay grey.
    Deliver("M00000066");
    EXPECT_EQ(ShownReadoutTone(*Ui().EditM0Speed), ReadoutTone::Normal);
    EXPECT_EQ(ShownReadoutTone(*Ui().EditM1Speed), ReadoutTone::Stale);
    EXPECT_TRUE(FieldText("UdpHealth").startsWith(QStringLiteral("UDP: live")));
}

TEST_F(HealthWindowTest, StaleTimeFromTheConfigPageApplies) {
    BuildOnFakeClock();
    Ui().EditStaleTime->setText(QStringLiteral("5"));
    Ui().BConfigSet->click();
    Deliver("M00000001");
    now += 4s;
    EXPECT_EQ(FieldText("UdpHealth"), QStringLiteral("UDP: live · 0 frames/s"));
    EXPECT_EQ(ShownReadoutTone(*Ui().EditM0Speed), ReadoutTone::Normal);
    now += 2s;
    EXPECT_TRUE(FieldText("UdpHealth").startsWith(QStringLiteral("UDP: stale")));
    EXPECT_EQ(ShownReadoutTone(*Ui().EditM0Speed), ReadoutTone::Stale);
}

TEST_F(HealthWindowTest, TooltipCountsDroppedCharactersAndIgnoredDatagrams) {
    BuildOnFakeClock();
    Deliver("M00000001 M0000 !M00000002");
    now += 100ms; // the rate counts whole tenths of a second
    window->ShowHealth();
    const QString details = Field("UdpHealth").toolTip();
    EXPECT_TRUE(details.contains(QStringLiteral("Frames per second: 2"))) << details.toStdString();
    EXPECT_FALSE(details.contains(QStringLiteral("Characters dropped by the decoder: 0")))
        << details.toStdString();

    Ui().EditUDPIP->setText(QStringLiteral("127.0.0.2")); // the robot now sends from elsewhere
    Deliver("M00000003");
    window->ShowHealth();
    EXPECT_TRUE(Field("UdpHealth")
                    .toolTip()
                    .contains(QStringLiteral("Datagrams ignored (not from UDP Send IP): 1")));
}

TEST_F(HealthWindowTest, SerialFieldFollowsOpenCloseAndLoss) {
    BuildOnFakeClock();
    PseudoTerminal pty;
    Ui().EditSerialName->setText(pty.Path());
    Ui().BOpenSerial->click();
    EXPECT_EQ(FieldText("SerialHealth"), QStringLiteral("Serial: open, no data yet"));
    pty.Write("M00000001M00000002");
    ASSERT_TRUE(WaitUntil([&] { return Ui().EditM0Speed->text() == QStringLiteral("2"); }));
    EXPECT_TRUE(FieldText("SerialHealth").startsWith(QStringLiteral("Serial: live")));
    Ui().BCloseSerial->click();
    EXPECT_EQ(FieldText("SerialHealth"), QStringLiteral("Serial: closed"));

    Ui().BOpenSerial->click();
    pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return !window->Session().SerialOpen(); }));
    EXPECT_TRUE(FieldText("SerialHealth").startsWith(QStringLiteral("Serial: lost")));
}

struct BatteryStep {
    std::int32_t raw; // volts × 100 with the factor 0.01
    bool low;
};

// Said once when the battery gets low, not again while it hovers at the threshold.
TEST_F(HealthWindowTest, LowBatteryIsRedWithHysteresisAndOffAtThresholdZero) {
    BuildAndShow();
    Ui().EditBatVoltageConv->setText(QStringLiteral("0.01"));
    Ui().EditBatVoltageTresh->setText(QStringLiteral("10.0"));
    Ui().BConfigSet->click();
    const BatteryStep steps[] = {{1050, false}, {990, true},   {1005, true}, {998, true},
                                 {1009, true},  {1010, false}, {999, true}};
    int lowMessages = 0;
    for (const BatteryStep& step : steps) {
        Ui().StatusBar->clearMessage();
        window->Readouts().HandleFrame('V', step.raw);
        EXPECT_EQ(ShownReadoutTone(*Ui().EditBatVoltage),
                  step.low ? ReadoutTone::Warning : ReadoutTone::Normal)
            << step.raw;
        if (Ui().StatusBar->currentMessage().startsWith(QStringLiteral("Battery low")))
            ++lowMessages;
    }
    EXPECT_EQ(lowMessages, 2);
    EXPECT_EQ(ShownReadoutTone(*Ui().EditBatVoltageRaw), ReadoutTone::Normal);

    Ui().EditBatVoltageTresh->setText(QStringLiteral("0"));
    Ui().BConfigSet->click();
    window->Readouts().HandleFrame('V', 100);
    EXPECT_EQ(ShownReadoutTone(*Ui().EditBatVoltage), ReadoutTone::Normal);
}

} // namespace window_health_test
} // namespace torvane::testing
