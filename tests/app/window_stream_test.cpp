// The live stream's setting in the window and the MCAP export from it: the stream is off until
// the operator turns it on, is kept in channels.ini's [stream] section beside the channels
// (config.ini keeps its own keys), and once on carries what the robot sends to a loopback
// listener; a recording chosen in the window is exported to MCAP without holding the window.
#include "window_fixture.h"

#include "alarm_recording_sample.h"
#include "mcap_reference_read.h"

#include "app/mcap_export_control.h"
#include "app/stream_panel.h"
#include "channels/channel_map_file.h"
#include "channels/stream_settings.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <deque>
#include <tuple>

namespace torvane::testing {
namespace window_stream_test {

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class StreamWindowTest : public WindowTest {
protected:
    // Types into a field as the operator does: the text, then leaving the field.
    static void Enter(QLineEdit& field, const QString& text) {
        field.setText(text);
        emit field.editingFinished();
    }
    QUdpSocket listener; // where PlotJuggler would listen
};

TEST_F(StreamWindowTest, TheStreamIsOffUntilTurnedOnThenKeptInChannelsIniAndCarriesTheChannels) {
    ASSERT_TRUE(listener.bind(QHostAddress::LocalHost, 0));
    WriteFile(QStringLiteral("channels.ini"), "[T]\nname=Temp\n");
    BuildAndShow();
    EXPECT_FALSE(Ui().CBStream->isChecked());
    EXPECT_EQ(Ui().EditStreamHost->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Ui().EditStreamPort->text(), QStringLiteral("9870"));
    SendToConsole("M00000001");
    ASSERT_TRUE(WaitForDatagrams(1));

    Enter(*Ui().EditStreamPort, QString::number(listener.localPort()));
    Ui().CBStream->setChecked(true);
    // The channel map's store writes the file: the stream's section beside the channels.
    const QByteArray saved = ReadFile(QStringLiteral("channels.ini"));
    const ChannelMap map =
        ReadChannelMap({saved.constData(), static_cast<std::size_t>(saved.size())},
                       ChannelMap::Defaults())
            .map;
    EXPECT_EQ(map.Find('T')->name, "Temp");
    const StreamSettingsReading stream = ReadStreamSettings(map);
    EXPECT_TRUE(stream.problems.empty());
    EXPECT_TRUE(stream.settings.enabled);
    EXPECT_EQ(stream.settings.host, "127.0.0.1");
    EXPECT_EQ(stream.settings.port, listener.localPort());
    EXPECT_EQ(Ui().StatusBar->currentMessage(),
              QStringLiteral("Streaming telemetry to 127.0.0.1:%1.").arg(listener.localPort()));

    SendToConsole("V00000C6EM000005DCT00000029");
    ASSERT_TRUE(WaitUntil([&] { return listener.hasPendingDatagrams(); }));
    const QJsonObject object = QJsonDocument::fromJson(listener.receiveDatagram().data()).object();
    // Fifteen significant digits: the double's own seventeen are binary noise.
    EXPECT_EQ(object["Battery"].toDouble(), 12.4190679611643);
    EXPECT_NEAR(object["Battery"].toDouble(), 3182 * window->BatVoltageConvValue(), 1e-13);
    EXPECT_EQ(object["Motor 0"].toInt(), 1500);
    EXPECT_EQ(object["Temp"].toInt(), 41);
    EXPECT_TRUE(object.contains("timestamp"));
    EXPECT_TRUE(dialogs.texts.empty());

    window->close();
    window.reset();
    EXPECT_FALSE(ReadFile(QStringLiteral("config.ini")).contains("Stream"));
    Build();
    EXPECT_TRUE(Ui().CBStream->isChecked());
    EXPECT_EQ(Ui().EditStreamPort->text(), QString::number(listener.localPort()));
}

// As on the rest of the window, a V of channels.ini's own wins over the "Config" page's factor.
TEST_F(StreamWindowTest, TheChannelsAreConvertedAsTheChannelMapSays) {
    ASSERT_TRUE(listener.bind(QHostAddress::LocalHost, 0));
    WriteFile(QStringLiteral("channels.ini"),
              "[V]\nname=Pack\nscale=0.01\n[stream]\nenabled=yes\nport=" +
                  QByteArray::number(listener.localPort()) + "\n");
    BuildAndShow();
    EXPECT_TRUE(Ui().CBStream->isChecked());
    SendToConsole("M00000001");
    ASSERT_TRUE(WaitForDatagrams(1));
    SendToConsole("V00000C6E");
    // The first tick may carry the M frame alone.
    QJsonObject object;
    ASSERT_TRUE(WaitUntil([&] {
        while (listener.hasPendingDatagrams() && !object.contains("Pack"))
            object = QJsonDocument::fromJson(listener.receiveDatagram().data()).object();
        return object.contains("Pack");
    }));
    EXPECT_DOUBLE_EQ(object["Pack"].toDouble(), 31.82);
}

TEST_F(StreamWindowTest, APortOrHostThatCannotBeUsedIsRefusedAndTheOneInForceStays) {
    BuildAndShow();
    const QString badPort = QStringLiteral("The stream port must be from 1 to 65535.");
    const QString badHost =
        QStringLiteral("The stream host must be a host name or an address such as 127.0.0.1.");
    const std::vector<std::tuple<QLineEdit*, QString, QString>> rows = {
        {Ui().EditStreamPort, QStringLiteral("0"), badPort},
        {Ui().EditStreamPort, QStringLiteral("70000"), badPort},
        {Ui().EditStreamPort, QStringLiteral("port"), badPort},
        {Ui().EditStreamHost, QStringLiteral("two words"), badHost},
        {Ui().EditStreamHost, QString(), badHost},
    };
    // Said beside the fields, not in the error dialog, which is for the files and the links.
    for (const auto& [field, text, said] : rows) {
        Enter(*field, text);
        // Elided to the group's edge, whole in the tooltip.
        QLabel& problem = *Ui().LabelStreamProblem;
        EXPECT_EQ(problem.toolTip(), said) << text.toStdString();
        EXPECT_FALSE(problem.text().isEmpty());
        EXPECT_TRUE(said.startsWith(QString(problem.text()).remove(QChar(0x2026))));
        EXPECT_LE(problem.x() + problem.width(), problem.parentWidget()->width());
        EXPECT_GE(problem.width(), problem.fontMetrics().horizontalAdvance(problem.text()));
        EXPECT_FALSE(Ui().LabelStreamProblem->isHidden());
        EXPECT_EQ(Ui().EditStreamPort->text(), QStringLiteral("9870"));
        EXPECT_EQ(Ui().EditStreamHost->text(), QStringLiteral("127.0.0.1"));
    }
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_FALSE(QFile::exists(QStringLiteral("channels.ini")));

    Enter(*Ui().EditStreamPort, QStringLiteral("9871")); // an accepted edit clears the reason
    EXPECT_TRUE(Ui().LabelStreamProblem->text().isEmpty());
    EXPECT_EQ(Ui().EditStreamPort->text(), QStringLiteral("9871"));
}

class McapExportWindowTest : public WindowTest {
protected:
    // The file dialogs answer in turn, recording what they were asked.
    void AnswerFileDialogsWith(std::deque<QString> answers) {
        window->SetFileChooser([this, answers](FileChoice choice, const QString& proposed) mutable {
            choices.push_back(choice);
            proposals.push_back(proposed);
            const QString answer = answers.empty() ? QString() : answers.front();
            if (!answers.empty())
                answers.pop_front();
            return answer;
        });
    }
    bool WaitForTheExport() {
        return WaitUntil([&] { return Ui().BExportMcap->isEnabled(); });
    }

    QTemporaryDir dir;
    std::vector<FileChoice> choices;
    std::vector<QString> proposals;
};

TEST_F(McapExportWindowTest, ARecordingChosenInTheWindowIsExportedBesideIt) {
    BuildAndShow();
    const QString recording = dir.filePath(QStringLiteral("run.trec"));
    WriteFile(recording, "torvane-recording 1 start=2026-12-16T09:40:00.000000Z\n"
                         "0 rx udp 192.168.1.79:4210 V00000C6E\\r\\n\n"
                         "1000 tx udp M000005DC\n");
    const QString mcap = dir.filePath(QStringLiteral("run.mcap"));
    AnswerFileDialogsWith({recording, mcap});
    Ui().BExportMcap->click();
    EXPECT_EQ(choices,
              (std::vector<FileChoice>{FileChoice::ExportRecording, FileChoice::SaveMcap}));
    ASSERT_EQ(proposals.size(), 2u);
    EXPECT_EQ(proposals[1], mcap);
    ASSERT_TRUE(WaitForTheExport());
    EXPECT_TRUE(ReadFile(mcap).startsWith("\x89MCAP0\r\n"));
    EXPECT_EQ(Ui().StatusBar->currentMessage(),
              QStringLiteral("Exported %1.").arg(QDir::toNativeSeparators(mcap)));
    EXPECT_TRUE(dialogs.texts.empty());
}

TEST_F(McapExportWindowTest, AFailedExportIsShownInTheStandardDialogAndLeavesNoFile) {
    BuildAndShow();
    const QString recording = dir.filePath(QStringLiteral("bad.trec"));
    WriteFile(recording, "not a recording\n");
    const QString mcap = dir.filePath(QStringLiteral("bad.mcap"));
    AnswerFileDialogsWith({recording, mcap, recording, recording});
    Ui().BExportMcap->click();
    ASSERT_TRUE(WaitForTheExport());
    ASSERT_TRUE(WaitUntil([&] { return dialogs.texts.size() == 1; }));
    EXPECT_TRUE(dialogs.texts[0].startsWith(recording)) << dialogs.texts[0].toStdString();
    EXPECT_FALSE(QFile::exists(mcap));

    // Written over itself, the recording would be lost: refused.
    Ui().BExportMcap->click();
    ASSERT_TRUE(WaitForTheExport());
    ASSERT_TRUE(WaitUntil([&] { return dialogs.texts.size() == 2; }));
    EXPECT_TRUE(dialogs.texts[1].startsWith(QStringLiteral("will not write over the recording")))
        << dialogs.texts[1].toStdString();
    EXPECT_EQ(ReadFile(recording), QByteArray("not a recording\n"));
}

TEST_F(McapExportWindowTest, CancellingEitherChoiceExportsNothing) {
    BuildAndShow();
    AnswerFileDialogsWith({QString()});
    Ui().BExportMcap->click();
    AnswerFileDialogsWith({dir.filePath(QStringLiteral("run.trec")), QString()});
    Ui().BExportMcap->click();
    EXPECT_TRUE(Ui().BExportMcap->isEnabled());
    EXPECT_EQ(choices,
              (std::vector<FileChoice>{FileChoice::ExportRecording, FileChoice::ExportRecording,
                                       FileChoice::SaveMcap}));
    EXPECT_TRUE(dir.isValid() && QDir(dir.path()).isEmpty());
}

// The window exports with the channel map and stale time in force: the alarms a replay of the
// recording would raise are on /alarms.
TEST_F(McapExportWindowTest, TheExportHoldsTheAlarmsOfTheMapInForce) {
    WriteFile(QStringLiteral("channels.ini"), kAlarmSampleChannelsIni);
    WriteFile(QStringLiteral("config.ini"), kAlarmSampleConfigIni);
    BuildAndShow();
    const QString recording = dir.filePath(QStringLiteral("run.trec"));
    WriteFile(recording, QByteArray::fromStdString(AlarmSampleRecording()));
    const QString mcap = dir.filePath(QStringLiteral("run.mcap"));
    AnswerFileDialogsWith({recording, mcap});
    Ui().BExportMcap->click();
    ASSERT_TRUE(WaitForTheExport());
    ASSERT_TRUE(dialogs.texts.empty()) << dialogs.texts[0].toStdString();
    QJsonObject got;
    ASSERT_NO_FATAL_FAILURE(ReadWithReferenceReader(mcap, got));
    ExpectAlarmMessages(got, AlarmSampleAlarms());
}

} // namespace window_stream_test
} // namespace torvane::testing
