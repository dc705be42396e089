// Recording and replay in the window: the Record button with its status field and the reason a
// recording stopped by itself; a replay shown in place of live data, which goes on being counted
// and shows again at the end; the replay bar; and Stop by Escape going to the live robot while
// a recording is being replayed.
#include "window_fixture.h"

#include "app/channels_panel.h"
#include "app/readout_look.h"
#include "app/record_control.h"
#include "app/replay_bar.h"
#include "app/telemetry_plot.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <qcustomplot.h>

#include <optional>
#include <string>
#include <vector>

namespace torvane::testing {
namespace window_replay_test {

constexpr const char* kHeader = "torvane-recording 1 start=2026-12-16T09:40:00.000000Z\n";

class ReplayWindowTest : public WindowTest {
protected:
    // Every file dialog answers with `answer`, and the proposal it was given is kept.
    void AnswerFileDialogsWith(const QString& answer) {
        window->SetFileChooser([this, answer](FileChoice choice, const QString& proposed) {
            choices.push_back(choice);
            proposals.push_back(proposed);
            return answer;
        });
    }

    QString WriteRecording(const QString& name, const QByteArray& records) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(kHeader) + records);
        return path;
    }

    QByteArray ReadFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    std::vector<FileChoice> choices;
    std::vector<QString> proposals;
};

TEST_F(ReplayWindowTest, RecordAsksForAFileShowsItsSizeAndStopsWhenClickedAgain) {
    BuildAndShow();
    const QString path = dir.filePath(QStringLiteral("run.trec"));
    AnswerFileDialogsWith(path);
    QLabel& field = window->Recording().StatusField();

    Ui().BRecord->click();
    ASSERT_TRUE(Ui().BRecord->isChecked());
    ASSERT_EQ(choices, std::vector<FileChoice>{FileChoice::SaveRecording});
    // A name with the start time, in the working folder before any recording.
    EXPECT_EQ(QFileInfo(proposals[0]).absolutePath(), QDir::currentPath());
    EXPECT_TRUE(QFileInfo(proposals[0])
                    .fileName()
                    .contains(QRegularExpression(QStringLiteral(
                        "^torvane-\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d\\.trec$"))))
        << proposals[0].toStdString();
    EXPECT_TRUE(window->Recording().Recorder().Recording());
    EXPECT_FALSE(field.isHidden());

    SendToConsole("M000005DC\r\n");
    ASSERT_TRUE(WaitUntil([&] {
        return field.text() == RecordingStatusText(QStringLiteral("run.trec"),
                                                   window->Recording().Recorder().BytesWritten()) &&
               window->Recording().Recorder().BytesWritten() > std::strlen(kHeader);
    })) << field.text().toStdString();

    Ui().BRecord->click();
    EXPECT_FALSE(window->Recording().Recorder().Recording());
    EXPECT_TRUE(field.isHidden());
    EXPECT_TRUE(ReadFile(path).contains(" rx udp 127.0.0.1:"));

    // The next recording is proposed in the folder of the last one.
    Ui().BRecord->click();
    ASSERT_EQ(proposals.size(), 2u);
    EXPECT_EQ(QFileInfo(proposals[1]).absolutePath(), QFileInfo(path).absolutePath());
    Ui().BRecord->click();
    EXPECT_TRUE(dialogs.texts.empty());
}

TEST_F(ReplayWindowTest, ACancelledOrFailedStartLeavesRecordOff) {
    BuildAndShow();
    AnswerFileDialogsWith(QString());
    Ui().BRecord->click();
    EXPECT_FALSE(Ui().BRecord->isChecked());
    EXPECT_TRUE(dialogs.texts.empty());

    AnswerFileDialogsWith(dir.filePath(QStringLiteral("no/such/folder/run.trec")));
    Ui().BRecord->click();
    EXPECT_FALSE(Ui().BRecord->isChecked());
    EXPECT_TRUE(window->Recording().StatusField().isHidden());
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_TRUE(dialogs.texts[0].contains(QStringLiteral("run.trec")))
        << dialogs.texts[0].toStdString();
}

TEST_F(ReplayWindowTest, ARecordingStoppedByItselfIsShownAndTurnsRecordOff) {
    BuildAndShow();
    QTemporaryDir folder;
    AnswerFileDialogsWith(folder.filePath(QStringLiteral("run.trec")));
    Ui().BRecord->click();
    ASSERT_TRUE(Ui().BRecord->isChecked());

    ASSERT_TRUE(folder.remove());
    ASSERT_TRUE(WaitUntil([&] { return !Ui().BRecord->isChecked(); }));
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_TRUE(dialogs.texts[0].contains(QStringLiteral("was removed")))
        << dialogs.texts[0].toStdString();
    EXPECT_TRUE(window->Recording().StatusField().isHidden());
    // The console goes on.
    SendToConsole("M00000007\r\n");
    EXPECT_TRUE(WaitUntil([&] { return Ui().EditM0Speed->text() == QStringLiteral("7"); }));
}

// A minute-long recording, replayed as recorded: its first record shows, the next one is a
// minute away.
TEST_F(ReplayWindowTest, AReplayIsShownInPlaceOfLiveDataWhichShowsAgainAtItsEnd) {
    BuildAndShow();
    SendToConsole("M00000001\r\n");
    ASSERT_TRUE(WaitUntil([&] { return Ui().EditM0Speed->text() == QStringLiteral("1"); }));
    const QString path = WriteRecording(QStringLiteral("minute.trec"),
                                        "0 rx udp 192.168.1.79:4210 M00000005\\r\\n\n"
                                        "60000000 rx udp 192.168.1.79:4210 M00000006\\r\\n\n");
    AnswerFileDialogsWith(path);
    Ui().BReplay->click();
    ASSERT_NE(window->Replay(), nullptr);
    EXPECT_EQ(choices, std::vector<FileChoice>{FileChoice::OpenRecording});
    ASSERT_TRUE(WaitUntil([&] { return Ui().EditM0Speed->text() == QStringLiteral("5"); }));

    ReplayBar& bar = window->ReplayStatus();
    EXPECT_TRUE(bar.isVisible());
    window->ShowHealth();
    EXPECT_TRUE(bar.Label().text().startsWith(QStringLiteral("Replaying minute.trec: 0:00")))
        << bar.Label().text().toStdString();
    EXPECT_TRUE(bar.Label().text().endsWith(QStringLiteral(" / 1:00.0")))
        << bar.Label().text().toStdString();
    EXPECT_LT(bar.Position().value(), 100);
    EXPECT_EQ(&window->ShownSession(), &window->Replay()->Traffic());
    // The replay has a plot of its own in the live plot's place.
    TelemetryPlot& livePlot = *Ui().PlotTelemetry;
    TelemetryPlot& replayPlot = window->ShownPlot();
    ASSERT_NE(&replayPlot, &livePlot);
    EXPECT_TRUE(replayPlot.isVisible());
    EXPECT_FALSE(livePlot.isVisible());
    EXPECT_EQ(replayPlot.geometry(), livePlot.geometry());
    const auto samplesOfM = [](const TelemetryPlot& plot) {
        const SampleSeries* series = plot.History().Series('M');
        return series ? series->Size() : 0u;
    };
    EXPECT_EQ(samplesOfM(replayPlot), 1u);

    // Live data is received and counted, not shown; the live plot keeps it out of sight.
    const std::uint64_t liveChunks = window->Session().Counters(Link::Udp).chunks;
    SendToConsole("M00000002\r\n");
    ASSERT_TRUE(WaitForDatagrams(liveChunks + 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(Ui().EditM0Speed->text(), QStringLiteral("5"));
    EXPECT_EQ(window->Session().Counters(Link::Udp).frames, 2u);
    EXPECT_EQ(samplesOfM(livePlot), 2u);
    EXPECT_EQ(samplesOfM(replayPlot), 1u);
    // The health fields tell what the recording holds, not a port the replay does not have.
    window->ShowHealth();
    const auto field = [&](const char* name) {
        return window->statusBar()->findChild<QLabel*>(QLatin1String(name))->text();
    };
    EXPECT_EQ(field("SerialHealth"), QStringLiteral("Serial: none in the replay"));
    EXPECT_TRUE(field("UdpHealth").startsWith(QStringLiteral("UDP (replay): ")))
        << field("UdpHealth").toStdString();

    bar.EndButton().click();
    EXPECT_EQ(window->Replay(), nullptr);
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(&window->ShownSession(), &window->Session().Traffic());
    EXPECT_EQ(&window->ShownPlot(), &livePlot);
    EXPECT_TRUE(livePlot.isVisible());
    // The readouts show the live state at once, not the replay's last values.
    QCoreApplication::processEvents();
    EXPECT_EQ(Ui().EditM0Speed->text(), QStringLiteral("2"));
    EXPECT_FALSE(field("SerialHealth").contains(QStringLiteral("replay")));
    // The live plot is back whole, at its full size.
    EXPECT_TRUE(WaitUntil([&] { return livePlot.Plot().axisRect()->width() > 400; }))
        << livePlot.Plot().axisRect()->width();
    SendToConsole("M00000003\r\n");
    EXPECT_TRUE(WaitUntil([&] { return Ui().EditM0Speed->text() == QStringLiteral("3"); }));
    EXPECT_EQ(samplesOfM(livePlot), 3u);
    EXPECT_TRUE(dialogs.texts.empty());
}

TEST_F(ReplayWindowTest, EscapeDuringAReplayStopsTheLiveRobot) {
    BuildAndShow();
    const QString path =
        WriteRecording(QStringLiteral("minute.trec"), "0 rx serial M00000005\\r\\n\n"
                                                      "60000000 rx serial M00000006\\r\\n\n");
    ASSERT_TRUE(window->StartReplay(path));
    ASSERT_TRUE(WaitUntil([&] { return Ui().EditM0Speed->text() == QStringLiteral("5"); }));
    ASSERT_TRUE(window->ReplayStatus().isVisible());

    window->ReplayStatus().EndButton().setFocus();
    QTest::keyClick(&window->ReplayStatus().EndButton(), Qt::Key_Escape);
    EXPECT_EQ(robot.Next().data(), QByteArray("S00FF0000S01FF0000"));
    Ui().BStop->click();
    EXPECT_EQ(robot.Next().data(), QByteArray("S00FF0000S01FF0000"));
    // Go too goes to the live robot, not into the replay.
    Ui().BGo->click();
    EXPECT_FALSE(robot.Next().data().isEmpty());
    EXPECT_NE(window->Replay(), nullptr);
}

// The panels go in the reverse of their building; the replay, ended last, brings back the live
// frames that came meanwhile and says it ended, and nothing torn down before may be reached.
TEST_F(ReplayWindowTest, ClosingDuringAReplayWithLiveFramesWaitingEndsCleanly) {
    BuildAndShow();
    const QString path = WriteRecording(QStringLiteral("minute.trec"),
                                        "0 rx udp 192.168.1.79:4210 V00000010\\r\\n\n"
                                        "60000000 rx udp 192.168.1.79:4210 V00000011\\r\\n\n");
    ASSERT_TRUE(window->StartReplay(path));
    ASSERT_TRUE(WaitUntil([&] { return Ui().EditBatVoltageRaw->text() == QStringLiteral("16"); }));
    const std::uint64_t liveChunks = window->Session().Counters(Link::Udp).chunks;
    SendToConsole("V00000020\r\nM00000002\r\n");
    ASSERT_TRUE(WaitForDatagrams(liveChunks + 1));

    window->close();
    window.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.texts.empty());
}

// A frame a second for a minute: M holds the second it was recorded at.
QByteArray MinuteOfSeconds() {
    QByteArray records;
    for (int second = 0; second <= 60; ++second)
        records += QByteArray::number(second * 1'000'000) + " rx udp 192.168.1.79:4210 M" +
                   QByteArray::number(second, 16).toUpper().rightJustified(8, '0') + "\\r\\n\n";
    return records;
}

// The bar steers the replay: pause holds it, the slider goes forward and back, the speed list
// runs it as fast as it goes; the recording's clock shows where it is.
TEST_F(ReplayWindowTest, TheBarPausesSeeksAndSpeedsTheReplay) {
    BuildAndShow();
    const QString path = WriteRecording(QStringLiteral("minute.trec"), MinuteOfSeconds());
    ASSERT_TRUE(window->StartReplay(path));
    ReplayBar& bar = window->ReplayStatus();
    ASSERT_TRUE(WaitUntil([&] { return Ui().EditM0Speed->text() == QStringLiteral("0"); }));

    bar.PauseButton().click();
    ASSERT_NE(window->Replay(), nullptr);
    EXPECT_TRUE(window->Replay()->Paused());
    EXPECT_EQ(bar.PauseButton().text(), QStringLiteral("Play"));

    // Forward to the middle: what came before it is shown at once, and the pause holds.
    bar.Position().setValue(500);
    ASSERT_TRUE(WaitUntil([&] { return Ui().EditM0Speed->text() == QStringLiteral("30"); }))
        << Ui().EditM0Speed->text().toStdString();
    const SessionReplay* forward = window->Replay();
    EXPECT_TRUE(forward->Paused());
    EXPECT_EQ(forward->Position(), std::chrono::seconds(30));
    window->ShowHealth();
    QTest::qWait(300); // the bar's position timer
    EXPECT_EQ(bar.Clock().text(),
              ReplayClockText(forward->RecordingStart(), std::chrono::seconds(30)));
    EXPECT_EQ(Ui().EditM0Speed->text(), QStringLiteral("30"));

    // Back to a tenth: the recording is replayed anew up to there, still paused.
    bar.Position().setValue(100);
    ASSERT_TRUE(WaitUntil([&] { return Ui().EditM0Speed->text() == QStringLiteral("6"); }))
        << Ui().EditM0Speed->text().toStdString();
    ASSERT_NE(window->Replay(), nullptr);
    EXPECT_TRUE(window->Replay()->Paused());
    EXPECT_EQ(window->Replay()->Position(), std::chrono::seconds(6));
    EXPECT_EQ(window->ShownPlot().History().Series('M')->Size(), 7u);

    // As fast as it goes, played on: the replay ends with the last second.
    bar.Speed().setFocus();
    QTest::keyClick(&bar.Speed(), Qt::Key_End);
    EXPECT_EQ(bar.Speed().currentText(), QStringLiteral("Max"));
    ASSERT_NE(window->Replay(), nullptr);
    EXPECT_TRUE(window->Replay()->Pace().asFastAsPossible);
    bar.PauseButton().click();
    ASSERT_TRUE(WaitUntil([&] { return window->Replay() == nullptr; }));
    EXPECT_EQ(Ui().EditM0Speed->text(), QStringLiteral("60"));
    EXPECT_TRUE(dialogs.texts.empty());
}

TEST(ReplayPositionAt, IsThePermilleOfTheLength) {
    using std::chrono::microseconds;
    EXPECT_EQ(ReplayPositionAt(0, microseconds(2'000)), microseconds(0));
    EXPECT_EQ(ReplayPositionAt(250, microseconds(2'000)), microseconds(500));
    EXPECT_EQ(ReplayPositionAt(1000, microseconds(2'000)), microseconds(2'000));
    EXPECT_EQ(ReplayPositionAt(2000, microseconds(2'000)), microseconds(2'000));
    EXPECT_EQ(ReplayPositionAt(-5, microseconds(2'000)), microseconds(0));
}

TEST_F(ReplayWindowTest, AMaxSpeedReplayShowsItsLastValuesItsTextAndWhatWasSent) {
    BuildAndShow();
    Ui().CBRawDebug->setChecked(true);
    Ui().MemoDebug->clear();
    const QString path = WriteRecording(
        QStringLiteral("short.trec"), "0 rx serial V00000C6E\\r\\n\n"
                                      "10 rx udp-ignored 192.168.1.40:5 M00000009\\r\\n\n"
                                      "20 rx udp 192.168.1.79:4210 M000005DC\\r\\nN00000010\\r\\n\n"
                                      "30 tx udp S00FF0000S01FF0000\n");
    ASSERT_TRUE(window->StartReplay(path, ReplayPace{1.0, true}));
    ASSERT_TRUE(WaitUntil([&] { return window->Replay() == nullptr; }));
    EXPECT_EQ(Ui().EditBatVoltageRaw->text(), QStringLiteral("3182"));
    EXPECT_EQ(Ui().EditM0Speed->text(), QStringLiteral("1500"));
    EXPECT_EQ(Ui().EditM1Speed->text(), QStringLiteral("16"));
    EXPECT_TRUE(LogBecomes(QStringLiteral("V00000C6E\nM000005DC\nN00000010\n"
                                          "[replay] sent by UDP: S00FF0000S01FF0000\n")));
    EXPECT_TRUE(robot.NothingWithin(50ms));
    EXPECT_TRUE(dialogs.texts.empty());
}

// The live link has had none of the replay's channels: at its end the readouts keep what the
// replay left, but greyed as stale, until live values come.
TEST_F(ReplayWindowTest, ValuesAReplayLeftAreGreyedUntilLiveOnesCome) {
    BuildAndShow();
    const QString path = WriteRecording(QStringLiteral("short.trec"),
                                        "0 rx udp 192.168.1.79:4210 V00000C6E\\r\\n\n"
                                        "10 rx udp 192.168.1.79:4210 M000005DC\\r\\n\n"
                                        "20 rx udp 192.168.1.79:4210 N00000010\\r\\n\n");
    ASSERT_TRUE(window->StartReplay(path, ReplayPace{1.0, true}));
    ASSERT_TRUE(WaitUntil([&] { return window->Replay() == nullptr; }));
    ASSERT_EQ(Ui().EditM0Speed->text(), QStringLiteral("1500"));
    const std::vector<QLineEdit*> readouts{Ui().EditBatVoltageRaw, Ui().EditBatVoltage,
                                           Ui().EditM0Speed, Ui().EditM1Speed};
    for (const QLineEdit* readout : readouts)
        EXPECT_EQ(ShownReadoutTone(*readout), ReadoutTone::Stale)
            << readout->objectName().toStdString();
    // The display tick keeps them so.
    window->ShowHealth();
    EXPECT_EQ(ShownReadoutTone(*Ui().EditM1Speed), ReadoutTone::Stale);

    SendToConsole("M00000007\r\n");
    ASSERT_TRUE(WaitUntil([&] { return Ui().EditM0Speed->text() == QStringLiteral("7"); }));
    window->ShowHealth();
    EXPECT_EQ(ShownReadoutTone(*Ui().EditM0Speed), ReadoutTone::Normal);
    EXPECT_EQ(ShownReadoutTone(*Ui().EditM1Speed), ReadoutTone::Stale);
    EXPECT_TRUE(dialogs.texts.empty());
}

// A paced replay hands the panels its traffic a few records at a time over many turns; it ends
// with the readouts, the plot's history and the alarms the same traffic left when it came live.
TEST_F(ReplayWindowTest, APacedReplayOverManyTurnsShowsWhatTheSameTrafficShowedLive) {
    QFile channels(QStringLiteral("channels.ini"));
    ASSERT_TRUE(channels.open(QIODevice::WriteOnly));
    channels.write("[T]\nhigh=80\n[alarms]\nstale=no\n");
    channels.close();
    BuildAndShow();
    window->Channels().SetBeeper({});
    constexpr int kFrames = 240;
    // M, N, V and T in turn, T crossing its limit of 80 and back.
    const auto payload = [](int i) {
        const char letter = "MNVT"[i % 4];
        const int value = letter == 'T' ? (i % 8 == 3 ? 85 : 70) : letter == 'V' ? 3000 + i : i;
        return QByteArray(1, letter) +
               QByteArray::number(value, 16).toUpper().rightJustified(8, '0');
    };
    QByteArray records;
    for (int i = 0; i < kFrames; ++i) {
        SendToConsole(payload(i));
        if (i % 40 == 39) {
            ASSERT_TRUE(WaitForDatagrams(static_cast<std::uint64_t>(i + 1)));
        }
        records += QByteArray::number(i * 1000) + " rx udp 127.0.0.1:4210 " + payload(i) + "\n";
    }
    // The readouts count the frames of M, N and V.
    constexpr std::uint64_t kHandled = kFrames / 4 * 3;
    ASSERT_TRUE(WaitUntil([&] { return window->FramesHandled() == kHandled; }));
    QCoreApplication::processEvents();
    const auto readouts = [&] {
        return std::vector<QString>{Ui().EditM0Speed->text(), Ui().EditM1Speed->text(),
                                    Ui().EditBatVoltageRaw->text()};
    };
    const auto values = [](const TelemetryPlot& plot, char channel) {
        std::vector<std::int32_t> kept;
        if (const SampleSeries* series = plot.History().Series(channel))
            for (std::size_t i = 0; i < series->Size(); ++i)
                kept.push_back(series->At(i).value);
        return kept;
    };
    const auto channelAlarms = [&] {
        std::vector<std::string> shown;
        for (const AlarmRecord& record : window->Channels().ShownAlarms().List())
            if (record.letter != '\0')
                shown.push_back(std::string(1, record.letter) + " " + std::to_string(record.value) +
                                " repeats " + std::to_string(record.repeats) +
                                (record.active ? " active" : ""));
        return shown;
    };
    const std::vector<QString> liveReadouts = readouts();
    const std::vector<std::string> liveAlarms = channelAlarms();
    ASSERT_EQ(liveReadouts, (std::vector<QString>{QStringLiteral("236"), QStringLiteral("237"),
                                                  QStringLiteral("3238")}));
    ASSERT_FALSE(liveAlarms.empty());

    // The last record comes a minute later: the replay is still shown when the rest is in.
    records += "60000000 rx udp 127.0.0.1:4210 M00000000\n";
    ASSERT_TRUE(window->StartReplay(WriteRecording(QStringLiteral("paced.trec"), records)));
    ASSERT_TRUE(WaitUntil([&] {
        return window->Replay()->RecordsRead() == static_cast<std::uint64_t>(kFrames) &&
               readouts() == liveReadouts;
    }));
    EXPECT_EQ(window->FramesHandled(), 2 * kHandled);
    const TelemetryPlot& replayPlot = window->ShownPlot();
    ASSERT_NE(&replayPlot, Ui().PlotTelemetry);
    for (const char channel : {'M', 'N', 'V', 'T'}) {
        EXPECT_EQ(values(replayPlot, channel).size(), static_cast<std::size_t>(kFrames / 4));
        EXPECT_EQ(values(replayPlot, channel), values(*Ui().PlotTelemetry, channel)) << channel;
    }
    window->Channels().ShowNow();
    EXPECT_EQ(channelAlarms(), liveAlarms);
    EXPECT_TRUE(dialogs.texts.empty());
}

TEST_F(ReplayWindowTest, AWrongLineEndsTheReplayInTheStandardDialog) {
    BuildAndShow();
    const QString path = WriteRecording(QStringLiteral("bad.trec"), "0 rx serial M00000005\\r\\n\n"
                                                                    "10 rx sideways M00000006\n");
    ASSERT_TRUE(window->StartReplay(path, ReplayPace{1.0, true}));
    ASSERT_TRUE(WaitUntil([&] { return !dialogs.texts.empty(); }));
    EXPECT_EQ(dialogs.Messages()[0],
              QStringLiteral("Cannot replay %1: line 3: unknown link \"sideways\".")
                  .arg(path)
                  .toStdString());
    EXPECT_EQ(window->Replay(), nullptr);
    // The lines before it were replayed.
    EXPECT_TRUE(WaitUntil([&] { return Ui().EditM0Speed->text() == QStringLiteral("5"); }));

    EXPECT_FALSE(window->StartReplay(dir.filePath(QStringLiteral("gone.trec"))));
    ASSERT_EQ(dialogs.texts.size(), 2u);
    EXPECT_TRUE(dialogs.texts[1].contains(QStringLiteral("gone.trec")));
}

struct ReplayTimeRow {
    const char* name;
    std::int64_t micros;
    const char* text;
};

class ReplayTimeTextTable : public ::testing::TestWithParam<ReplayTimeRow> {};

TEST_P(ReplayTimeTextTable, ShowsMinutesSecondsAndTenths) {
    EXPECT_EQ(ReplayTimeText(std::chrono::microseconds(GetParam().micros)).toStdString(),
              GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Times, ReplayTimeTextTable,
                         ::testing::Values(ReplayTimeRow{"Zero", 0, "0:00.0"},
                                           ReplayTimeRow{"TenthsCutNotRounded", 99'999, "0:00.0"},
                                           ReplayTimeRow{"UnderAMinute", 59'950'000, "0:59.9"},
                                           ReplayTimeRow{"Minutes", 65'200'000, "1:05.2"},
                                           ReplayTimeRow{"HoursInFront", 3'902'300'000,
                                                         "1:05:02.3"}),
                         RowName());

TEST(ReplayPermille, FollowsThePositionWithinTheLength) {
    using std::chrono::microseconds;
    EXPECT_EQ(ReplayPermille(microseconds(0), microseconds(2'000)), 0);
    EXPECT_EQ(ReplayPermille(microseconds(500), microseconds(2'000)), 250);
    EXPECT_EQ(ReplayPermille(microseconds(3'000), microseconds(2'000)), 1000);
    // A recording of one instant is replayed whole at once.
    EXPECT_EQ(ReplayPermille(microseconds(0), microseconds(0)), 1000);
}

} // namespace window_replay_test
} // namespace torvane::testing
