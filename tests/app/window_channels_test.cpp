// The "Channels" page and the alarms in the window, fed with frames over UDP on a clock the test
// moves: channels appear as they arrive, a crossing raises one alarm that stays until it is
// acknowledged, a quiet link raises one, the alert sounds and can be muted, edits take effect
// and are saved, the battery is V's preset alarm, a malformed channels.ini line is said and
// skipped, a replay of a recording raises the same alarm at the same time as the live run
// did, and a fast replay raises the alarms the MCAP export of its recording writes.
#include "window_fixture.h"

#include "alarm_recording_sample.h"

#include "app/channels_panel.h"
#include "app/replay_panel.h"
#include "app/sequence_panel.h"
#include "channels/sequence.h"
#include "session/sequence_runner.h"
#include "test_support/config_file.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>

namespace torvane::testing {
namespace window_channels_test {

class ChannelsWindowTest : public WindowTest {
protected:
    // The window closes while the clock and the beeper it was given still exist: closing with
    // stops under way runs the event loop, whose timers read the clock.
    void TearDown() override { window.reset(); }

    static void WriteChannelsIni(const QByteArray& text) {
        QFile file(QStringLiteral("channels.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    void BuildOnFakeClock() {
        Build();
        window->Session().SetClock([this] { return now; });
        Panel().SetBeeper([this] { ++beeps; });
        Show();
    }

    ChannelsPanel& Panel() { return window->Channels(); }

    void Deliver(const QByteArray& payload) {
        const std::uint64_t before = window->Session().Counters(Link::Udp).chunks;
        SendToConsole(payload);
        ASSERT_TRUE(WaitForDatagrams(before + 1));
        QCoreApplication::processEvents();
    }

    // The channel alarms shown (link alarms left out: the fake clock's jumps make links stale).
    std::vector<AlarmRecord> ChannelAlarms() {
        std::vector<AlarmRecord> records;
        for (const AlarmRecord& record : Panel().ShownAlarms().List())
            if (record.letter != '\0')
                records.push_back(record);
        return records;
    }

    QString AlarmField() {
        Panel().ShowNow();
        return Panel().AlarmField().isVisible() ? Panel().AlarmField().text() : QString();
    }

    TrafficTime now{std::chrono::hours(1)};
    int beeps = 0;
};

TEST_F(ChannelsWindowTest, EveryChannelSeenIsListedAsItArrives) {
    BuildOnFakeClock();
    Ui().PageControl->setCurrentWidget(&Panel().Page());
    Deliver("V00000C6EM000005DC");
    Panel().ShowNow();
    EXPECT_EQ(Panel().Table().rowCount(), 2);
    Deliver("T000000FFg00000001");
    Panel().ShowNow();
    ASSERT_EQ(Panel().Table().rowCount(), 4);
    const auto cell = [&](int row, int column) {
        return Panel().Table().data(Panel().Table().index(row, column)).toString();
    };
    EXPECT_EQ(cell(0, ChannelTableModel::Letter), QStringLiteral("M"));
    EXPECT_EQ(cell(0, ChannelTableModel::Name), QStringLiteral("Motor 0"));
    EXPECT_EQ(cell(0, ChannelTableModel::Raw), QStringLiteral("1500"));
    EXPECT_EQ(cell(1, ChannelTableModel::Letter), QStringLiteral("T"));
    EXPECT_EQ(cell(1, ChannelTableModel::Raw), QStringLiteral("255"));
    EXPECT_EQ(cell(2, ChannelTableModel::Letter), QStringLiteral("V"));
    EXPECT_EQ(cell(3, ChannelTableModel::Letter), QStringLiteral("g"));
    EXPECT_EQ(cell(3, ChannelTableModel::LinkColumn), QStringLiteral("UDP"));

    // Quiet channels are greyed after the Config page's stale time.
    now += 1500ms;
    Deliver("T00000100");
    Panel().ShowNow();
    const auto greyed = [&](int row) {
        return Panel()
            .Table()
            .data(Panel().Table().index(row, ChannelTableModel::Value), Qt::ForegroundRole)
            .isValid();
    };
    EXPECT_TRUE(greyed(0));
    EXPECT_FALSE(greyed(1));
}

// The page's tables are made when the page is first opened, not before the window's first
// frame. Opened, the page is whole and laid out at once, its columns fitted to the channels
// that came before it was made.
TEST_F(ChannelsWindowTest, ThePageIsMadeWhenFirstOpened) {
    BuildOnFakeClock();
    auto* page = window->findChild<QWidget*>(QStringLiteral("TabChannels"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->findChild<QTableView*>(QStringLiteral("ChannelTable")), nullptr);
    Deliver("V00000C6EM000005DC");
    Panel().ShowNow();

    Ui().PageControl->setCurrentWidget(page);
    auto* table = page->findChild<QTableView*>(QStringLiteral("ChannelTable"));
    auto* alarms = page->findChild<QTableView*>(QStringLiteral("AlarmTable"));
    ASSERT_NE(table, nullptr);
    ASSERT_NE(alarms, nullptr);
    for (QTableView* view : {table, alarms}) {
        SCOPED_TRACE(view->objectName().toStdString());
        EXPECT_TRUE(view->isVisible());
        const QRect placed(view->mapTo(page, QPoint(0, 0)), view->size());
        EXPECT_FALSE(placed.isEmpty());
        EXPECT_TRUE(page->rect().contains(placed));
    }
    EXPECT_EQ(table->model()->rowCount(), 2);
    EXPECT_GE(table->columnWidth(ChannelTableModel::Name),
              table->fontMetrics().horizontalAdvance(QStringLiteral("Motor temperature")));
    EXPECT_GE(table->columnWidth(ChannelTableModel::Raw),
              table->fontMetrics().horizontalAdvance(QStringLiteral("1500")));
}

// The page the settings restore is the Channels page: it is whole when the window first shows.
TEST_F(ChannelsWindowTest, ARestoredChannelsPageIsWholeWhenTheWindowShows) {
    WriteConfig("[Main]\r\nPageControl_ActivePage=TabChannels\r\n");
    Build();
    ASSERT_EQ(Ui().PageControl->currentWidget()->objectName(), QStringLiteral("TabChannels"));
    Show();
    auto* table = window->findChild<QTableView*>(QStringLiteral("ChannelTable"));
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isVisible());
    EXPECT_FALSE(table->geometry().isEmpty());
}

TEST_F(ChannelsWindowTest, ACrossingRaisesOneAlarmThatStaysUntilAcknowledged) {
    WriteChannelsIni("[T]\nname=Temperature\nhigh=80\nhysteresis=2\n[alarms]\nstale=no\n");
    BuildOnFakeClock();
    EXPECT_EQ(AlarmField(), QString());
    Deliver("T00000050"); // 80: at the limit is inside
    EXPECT_EQ(AlarmField(), QString());
    now += 100ms;
    Deliver("T00000055"); // 85
    EXPECT_EQ(AlarmField(), QStringLiteral("1 alarm(s): Temperature high on UDP: 85, limit 80"));
    EXPECT_EQ(beeps, 1);

    // Back inside, and across again: the same record, not a second one.
    now += 100ms;
    Deliver("T0000004D"); // 77, past the hysteresis
    Panel().ShowNow();
    ASSERT_EQ(ChannelAlarms().size(), 1u);
    EXPECT_FALSE(ChannelAlarms()[0].active);
    EXPECT_FALSE(AlarmField().isEmpty()) << "latched until acknowledged";
    now += 100ms;
    Deliver("T00000052");
    Panel().ShowNow();
    ASSERT_EQ(ChannelAlarms().size(), 1u);
    EXPECT_EQ(ChannelAlarms()[0].repeats, 1u);
    EXPECT_EQ(beeps, 2);

    // Selected through the model: a view's selectRow follows the keyboard modifiers Qt last
    // saw, which an earlier test in the same process may have left pressed.
    QTableView& view = Panel().AlarmView();
    view.selectionModel()->select(view.model()->index(0, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Panel().Page().findChild<QPushButton*>(QStringLiteral("BAlarmAcknowledge"))->click();
    EXPECT_TRUE(ChannelAlarms()[0].acknowledged);
    EXPECT_TRUE(AlarmField().startsWith(QStringLiteral("1 alarm(s): Temperature high on UDP")))
        << "acknowledged, it stays in sight while it is active";
    now += 100ms;
    Deliver("T0000004D"); // 77, back inside
    EXPECT_EQ(AlarmField(), QString());
    EXPECT_EQ(beeps, 2);
}

TEST_F(ChannelsWindowTest, TheAlertSoundsAgainUntilAcknowledgedUnlessMuted) {
    WriteChannelsIni("[T]\nhigh=80\n[I]\nhigh=10\n[alarms]\nstale=no\n");
    BuildOnFakeClock();
    Panel().Mute(true);
    EXPECT_TRUE(Panel().MuteButton().text().startsWith(QStringLiteral("Muted until")));
    Deliver("T00000055");
    EXPECT_FALSE(AlarmField().isEmpty());
    EXPECT_EQ(beeps, 0);
    Panel().Mute(false);
    Deliver("I00000055");
    Panel().ShowNow();
    EXPECT_EQ(beeps, 1);
    Panel().Page().findChild<QPushButton*>(QStringLiteral("BAlarmAcknowledgeAll"))->click();
    EXPECT_EQ(Panel().ShownAlarms().UnacknowledgedCount(), 0u);
    EXPECT_TRUE(AlarmField().startsWith(QStringLiteral("2 alarm(s): ")))
        << "still beyond their limits, both stay in sight";
}

// However late the display tick notices, the alarm is timed when the last frame became older
// than the stale time, so a replay times it alike.
TEST_F(ChannelsWindowTest, AQuietLinkRaisesAStaleAlarmTimedWhenItWentStale) {
    BuildOnFakeClock();
    Deliver("M00000001");
    const TrafficTime last = now;
    now += 3s;
    EXPECT_EQ(AlarmField(), QStringLiteral("1 alarm(s): UDP stale"));
    ASSERT_EQ(Panel().ShownAlarms().List().size(), 1u);
    const AlarmRecord& stale = Panel().ShownAlarms().List()[0];
    EXPECT_EQ(stale.limit, AlarmLimit::Stale);
    EXPECT_EQ(stale.link, RecordLink::Udp);
    EXPECT_EQ(stale.fired, last + 1s); // the Config page's stale time
    now += 1s;
    Deliver("M00000002"); // live again: the alarm clears, and stays until acknowledged
    Panel().ShowNow();
    EXPECT_FALSE(Panel().ShownAlarms().List()[0].active);
    EXPECT_EQ(AlarmField(), QStringLiteral("1 alarm(s): UDP stale"));
}

TEST_F(ChannelsWindowTest, LowBatteryIsVsPresetAlarmBesideTheWarning) {
    BuildOnFakeClock();
    Ui().EditBatVoltageConv->setText(QStringLiteral("0.01"));
    Ui().EditBatVoltageTresh->setText(QStringLiteral("10.0"));
    Ui().BConfigSet->click();
    Deliver("V00000410"); // 10.40 V
    Deliver("V000003DE"); // 9.90 V
    EXPECT_EQ(Ui().StatusBar->currentMessage(),
              QStringLiteral("Battery low: 9.90 V, below the threshold of 10.00 V."));
    EXPECT_EQ(AlarmField(),
              QStringLiteral("1 alarm(s): Battery low on UDP: 9.90 V, limit 10.00 V"));
}

TEST_F(ChannelsWindowTest, AnEditOnThePageTakesEffectAtOnceAndIsSaved) {
    BuildOnFakeClock();
    Ui().PageControl->setCurrentWidget(&Panel().Page());
    Deliver("T00000064");
    Panel().ShowNow();
    ChannelTableModel& table = Panel().Table();
    ASSERT_EQ(table.rowCount(), 1);
    ASSERT_TRUE(table.setData(table.index(0, ChannelTableModel::Name), QStringLiteral("Heat")));
    ASSERT_TRUE(table.setData(table.index(0, ChannelTableModel::Scale), QStringLiteral("0.5")));
    ASSERT_TRUE(table.setData(table.index(0, ChannelTableModel::Unit), QStringLiteral("°C")));
    ASSERT_TRUE(table.setData(table.index(0, ChannelTableModel::High), QStringLiteral("40")));
    EXPECT_EQ(table.data(table.index(0, ChannelTableModel::Value)).toString(),
              QStringLiteral("50 °C"));
    EXPECT_EQ(Panel().Store().Map().Find('T')->name, "Heat");
    QFile saved(QStringLiteral("channels.ini"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Each edit adds its key at the end of the section, as an operator editing by hand would.
    EXPECT_EQ(saved.readAll(), QByteArray("; Torvane channel map: only what differs from the "
                                          "defaults (see docs/channels.md).\n\n[T]\nname=Heat\n"
                                          "scale=0.5\nunit=°C\nhigh=40\n"));
    // The new limit watches the next frame.
    Deliver("T00000064");
    EXPECT_EQ(AlarmField(), QStringLiteral("1 alarm(s): Heat high on UDP: 50 °C, limit 40 °C"));
}

TEST_F(ChannelsWindowTest, AMalformedLineIsSaidOnceAndTheRestIsRead) {
    WriteChannelsIni("[T]\nname=Temperature\nhigh=warm\n");
    Build();
    const QString said = QStringLiteral(
        "channels.ini line 3: \"high\" expects a number, or nothing for no limit, not \"warm\"; "
        "the line is skipped.");
    EXPECT_EQ(Ui().StatusBar->currentMessage(), said);
    EXPECT_EQ(Panel().Page().findChild<QLabel*>(QStringLiteral("ChannelMapProblems"))->text(),
              said);
    EXPECT_EQ(Panel().Store().Map().Find('T')->name, "Temperature");
    EXPECT_TRUE(dialogs.texts.empty());
}

TEST_F(ChannelsWindowTest, AReplayRaisesTheSameAlarmAtTheSameTime) {
    WriteChannelsIni("[T]\nhigh=80\nmin_duration_ms=500\n[alarms]\nstale=no\nlost=no\n");
    BuildOnFakeClock();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.trec"));
    window->SetFileChooser([path](FileChoice, const QString&) { return path; });
    const TrafficTime start = now;
    Ui().BRecord->click();
    ASSERT_TRUE(Ui().BRecord->isChecked());
    const std::pair<std::chrono::milliseconds, const char*> frames[] = {
        {200ms, "T00000040"},  {1000ms, "T00000060"}, {1200ms, "T00000061"},
        {2000ms, "T00000062"}, {3000ms, "T00000030"},
    };
    for (const auto& [at, frame] : frames) {
        now = start + at;
        Deliver(frame);
        Panel().ShowNow();
    }
    Ui().BRecord->click();
    const std::vector<AlarmRecord> live = ChannelAlarms();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].fired - start, 1500ms); // beyond since 1 s, for the minimum duration

    ASSERT_TRUE(window->StartReplay(path));
    ASSERT_TRUE(WaitUntil([&] { return !ChannelAlarms().empty() || !window->Replay(); }));
    ASSERT_TRUE(window->Replay()) << "the replay ended before its alarm showed";
    const std::vector<AlarmRecord> replayed = ChannelAlarms();
    ASSERT_EQ(replayed.size(), 1u);
    EXPECT_EQ(replayed[0].fired - SessionReplay::SessionTime(std::chrono::microseconds{0}),
              live[0].fired - start);
    EXPECT_EQ(replayed[0].value, live[0].value);
    EXPECT_EQ(replayed[0].limit, live[0].limit);
    EXPECT_EQ(replayed[0].link, live[0].link);
    EXPECT_FALSE(AlarmField().isEmpty());

    // The live alarms are shown again when the replay ends.
    window->EndReplay();
    ASSERT_EQ(ChannelAlarms().size(), 1u);
    EXPECT_EQ(ChannelAlarms()[0].fired, live[0].fired);
}

// While a recording replays, the live robot is still watched: a live crossing raises its alarm
// in the status bar (the replay's own are said to be the replay's), and the live links' state
// stays on screen beside the replay's.
// A scripted run ends at a live channel's alarm, and the robot gets the repeated stops.
TEST_F(ChannelsWindowTest, ALiveLimitAlarmEndsAScriptedRunWithStops) {
    WriteChannelsIni("[T]\nname=Temperature\nhigh=80\n[alarms]\nstale=no\n");
    BuildOnFakeClock();
    const SequenceReadResult read = ReadSequence("set m0 400 m1 400\nhold 10s\n");
    ASSERT_TRUE(read.sequence);
    SequenceRunner& runner = window->Sequences().Runner();
    ASSERT_EQ(runner.Start(*read.sequence), RunRefusal::None);
    ASSERT_TRUE(robot.Next().data().startsWith("S0"));

    Deliver("T00000055"); // 85, beyond the high limit
    EXPECT_FALSE(runner.Running());
    const QByteArray stop("S00FF0000S01FF0000");
    bool stopped = false; // past the set-points the heartbeat sent before the alarm
    for (int i = 0; i < 50 && !stopped; ++i)
        stopped = robot.Next(1s).data() == stop;
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(robot.NothingElseWithin(stop, 300ms));
}

TEST_F(ChannelsWindowTest, ALiveCrossingDuringAReplayRaisesItsAlarm) {
    WriteChannelsIni("[T]\nname=Temperature\nhigh=80\n[alarms]\nstale=no\nlost=no\n");
    BuildOnFakeClock();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("calm.trec"));
    window->SetFileChooser([path](FileChoice, const QString&) { return path; });
    Ui().BRecord->click();
    ASSERT_TRUE(Ui().BRecord->isChecked());
    Deliver("T00000040");
    now += std::chrono::minutes(10); // a long, calm recording: the replay runs all test long
    Deliver("T00000041");
    Ui().BRecord->click();

    ASSERT_TRUE(window->StartReplay(path));
    now += 100ms;
    Deliver("T0000005A"); // 90, live, beyond the limit of 80
    EXPECT_EQ(AlarmField(), QStringLiteral("1 alarm(s): Temperature high on UDP: 90, limit 80"));
    ASSERT_EQ(Panel().LiveAlarms().UnacknowledgedCount(), 1u);
    EXPECT_TRUE(ChannelAlarms().empty()) << "the list shows the calm replay's alarms";
    EXPECT_EQ(beeps, 1);
    const auto* liveLinks = window->findChild<QLabel*>(QStringLiteral("LiveHealth"));
    ASSERT_NE(liveLinks, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return liveLinks->isVisible(); }));
    EXPECT_TRUE(liveLinks->text().startsWith(QStringLiteral("Live: serial closed, UDP ")))
        << liveLinks->text().toStdString();

    window->EndReplay();
    ASSERT_EQ(ChannelAlarms().size(), 1u) << "the live alarm, in the list again";
    EXPECT_EQ(ChannelAlarms()[0].value, 90.0);
    EXPECT_TRUE(WaitUntil([&] { return !liveLinks->isVisible(); }));
}

// A series hidden from the plot's legend is no longer plotted: the map, and so the page's "Plot"
// column and channels.ini, say so.
TEST_F(ChannelsWindowTest, HidingASeriesFromTheLegendTurnsItsPlotOff) {
    WriteChannelsIni("[T]\nname=Temperature\nplot=yes\n");
    BuildOnFakeClock();
    ASSERT_TRUE(Panel().Store().Map().Find('T')->plotted);
    emit Ui().PlotTelemetry->SeriesHidden('T');
    EXPECT_FALSE(Panel().Store().Map().Find('T')->plotted);
    QFile saved(QStringLiteral("channels.ini"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_FALSE(saved.readAll().contains("plot=yes")) << "saved at once";
}

// Ten times as fast, the UDP link's half-second silence passes between two display ticks; the
// replay still raises its alarm, timed by the recording, as the export writes it.
TEST_F(ChannelsWindowTest, AFastReplayRaisesTheAlarmsTheExportWrites) {
    WriteChannelsIni(kAlarmSampleChannelsIni);
    {
        QFile config(QStringLiteral("config.ini"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(kAlarmSampleConfigIni);
    }
    BuildAndShow();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.trec"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(AlarmSampleRecording(600'000'000)));
    }
    std::vector<SampleAlarm> firings;
    for (const SampleAlarm& alarm : AlarmSampleAlarms())
        if (alarm.fired)
            firings.push_back(alarm);

    ASSERT_TRUE(window->StartReplay(path, ReplayPace{10.0, false}));
    const auto& list = Panel().ShownAlarms().List();
    ASSERT_TRUE(WaitUntil([&] { return list.size() >= firings.size() || !window->Replay(); }));
    ASSERT_TRUE(window->Replay()) << "the replay ended before its alarms showed";
    ASSERT_EQ(list.size(), firings.size());
    for (std::size_t i = 0; i < firings.size(); ++i) {
        const AlarmRecord& got = list[i];
        const SampleAlarm& want = firings[i];
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.fired - SessionReplay::SessionTime(std::chrono::microseconds{0}), want.at)
            << "alarm " << want.id;
        EXPECT_EQ(got.link == RecordLink::Udp ? "udp" : "serial", want.link) << "alarm " << want.id;
        EXPECT_EQ(got.letter ? std::string(1, got.letter) : std::string(), want.letter);
        EXPECT_EQ(got.channelName, want.channel);
        EXPECT_DOUBLE_EQ(got.value, want.value);
        EXPECT_DOUBLE_EQ(got.limitValue, want.limitValue);
    }
    window->EndReplay();
}

} // namespace window_channels_test
} // namespace torvane::testing
