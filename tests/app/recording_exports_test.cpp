// The MCAP export as the window runs it: on a worker thread that the window gives up when it
// goes. Given up, the export ends as a failed one and leaves no file, not half of one. And what
// the command line's exports read of config.ini and channels.ini, as the window would.
#include "app/recording_exports.h"

#include "app/export_channel_settings.h"
#include "test_support/row_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace torvane {
namespace recording_exports_test {

TEST(RecordingExports, AnMcapExportGivenUpLeavesNoFile) {
    QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("run.trec"));
    {
        QFile file(recording);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("torvane-recording 1 start=2026-12-16T09:40:00.000000Z\n"
                   "0 rx udp 192.168.1.79:4210 V00000C6E\\r\\n\n");
    }
    for (const bool givenUp : {false, true}) {
        const QString mcap =
            dir.filePath(givenUp ? QStringLiteral("given-up.mcap") : QStringLiteral("whole.mcap"));
        const std::atomic<bool> cancel{givenUp};
        const QString error = ExportMcap(recording, mcap, true, &cancel);
        EXPECT_EQ(error.isEmpty(), !givenUp) << error.toStdString();
        EXPECT_EQ(QFile::exists(mcap), !givenUp);
    }
}

// A target that exists and is not a regular file (a device, a pipe, a folder) is refused and
// left as it was: writing would replace it with a file.
TEST(RecordingExports, ATargetThatIsNotARegularFileIsRefusedAndKept) {
    QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("run.trec"));
    {
        QFile file(recording);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("torvane-recording 1 start=2026-12-16T09:40:00.000000Z\n"
                   "0 rx udp 192.168.1.79:4210 V00000C6E\\r\\n\n");
    }
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const std::vector<std::pair<const char*, std::function<QString(const QString&)>>> exports = {
        {"csv", [&](const QString& to) { return ExportFramesCsv(recording, to); }},
        {"wide csv", [&](const QString& to) { return ExportWideCsv(recording, to); }},
        {"mcap", [&](const QString& to) { return ExportMcap(recording, to, false); }},
    };
    for (const auto& [name, exportTo] : exports) {
        for (const QString& target : {pipe, folder}) {
            SCOPED_TRACE(std::string(name) + " to " + target.toStdString());
            EXPECT_EQ(exportTo(target),
                      QStringLiteral("will not write %1: it is not a regular file").arg(target));
            EXPECT_FALSE(QFileInfo(target).isFile());
        }
    }
    EXPECT_TRUE(QFileInfo(pipe).exists());
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

using torvane::testing::PrintTo;
using namespace std::chrono_literals;

struct SettingsCase {
    std::string name;
    std::optional<std::string> config;      // config.ini; none: no such file
    std::optional<std::string> channelsIni; // none: no such file
    bool mapped;                            // settings are read at all
    double voltsPerCount;
    std::optional<double> batteryLow;
    std::chrono::steady_clock::duration staleAfter;
    std::optional<double> temperatureHigh;
};

class ExportChannelSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(ExportChannelSettingsTest, ReadsWhatTheWindowWould) {
    const SettingsCase& row = GetParam();
    const auto write = [](const char* path, const std::optional<std::string>& text) {
        if (!text)
            return;
        QFile file(QString::fromLatin1(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text->data(), static_cast<qint64>(text->size()));
    };
    write("config.ini", row.config);
    write("channels.ini", row.channelsIni);
    const std::optional<McapChannelSettings> settings =
        ExportChannelSettings(QStringLiteral("config.ini"), QStringLiteral("channels.ini"));
    ASSERT_EQ(settings.has_value(), row.mapped);
    if (!settings)
        return;
    const ChannelSettings& battery = *settings->map.Find('V');
    EXPECT_DOUBLE_EQ(battery.scale, row.voltsPerCount);
    EXPECT_EQ(battery.low, row.batteryLow);
    EXPECT_EQ(settings->staleAfter, row.staleAfter);
    EXPECT_EQ(settings->map.Find('T')->high, row.temperatureHigh);
}

const std::string kConfig = "[Main]\r\nEditBatVoltageConv_Text=0.01\r\n"
                            "EditBatVoltageTresh_Text=11.5\r\nEditStaleTime_Text=0.25\r\n";

INSTANTIATE_TEST_SUITE_P(
    Files, ExportChannelSettingsTest,
    ::testing::Values(
        SettingsCase{"NoChannelMapFileNoMap", kConfig, std::nullopt, false, 0, {}, 1s, {}},
        SettingsCase{"NoConfigTheWindowsDefaults", std::nullopt, "[T]\nhigh=80\n", true,
                     kDefaultBatteryFactor, 10.0, 1s, 80.0},
        SettingsCase{"ConfigSetsBatteryAndStaleTime", kConfig, "", true, 0.01, 11.5, 250ms, {}},
        SettingsCase{"KeysInAnyCase",
                     "[main]\neditbatvoltageconv_text=0.02\nEDITSTALETIME_TEXT=2\n",
                     "",
                     true,
                     0.02,
                     10.0,
                     2s,
                     {}},
        SettingsCase{"ChannelsIniOverTheConfigsBattery",
                     kConfig,
                     "[V]\nscale=0.5\nlow=\n",
                     true,
                     0.5,
                     std::nullopt,
                     250ms,
                     {}},
        SettingsCase{"AThresholdOfZeroTurnsTheBatteryAlarmOff",
                     "[Main]\nEditBatVoltageTresh_Text=0\n",
                     "",
                     true,
                     kDefaultBatteryFactor,
                     std::nullopt,
                     1s,
                     {}},
        // What the "Config" page refuses counts as its default: a regional comma, words, a
        // stale time out of its range.
        SettingsCase{"RefusedValuesAreTheDefaults",
                     "[Main]\nEditBatVoltageConv_Text=0,01\nEditBatVoltageTresh_Text=low\n"
                     "EditStaleTime_Text=5000\n",
                     "",
                     true,
                     kDefaultBatteryFactor,
                     10.0,
                     1s,
                     {}},
        // An infinite or NaN factor or threshold would turn V's alarm off; refused as well.
        SettingsCase{"InfiniteAndNanBatteryNumbersAreTheDefaults",
                     "[Main]\nEditBatVoltageConv_Text=nan\nEditBatVoltageTresh_Text=-inf\n",
                     "",
                     true,
                     kDefaultBatteryFactor,
                     10.0,
                     1s,
                     {}},
        SettingsCase{"AStaleTimeBelowTheShortestIsTheDefault",
                     "[Main]\nEditStaleTime_Text=0.05\n",
                     "",
                     true,
                     kDefaultBatteryFactor,
                     10.0,
                     1s,
                     {}}),
    torvane::testing::RowName());

} // namespace recording_exports_test
} // namespace torvane
