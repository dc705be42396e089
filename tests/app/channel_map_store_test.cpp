// The channel map's store: channels.ini read over the "Config" page's battery settings, a
// malformed line reported with its line number and skipped, every edit saved at once and told
// to the listeners, V following the battery settings unless the file gives V its own.
#include "app/channel_map_store.h"

#include "test_support/row_name.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <string>

namespace torvane {
namespace channel_map_store_test {

constexpr double kFactor = 0.01;
constexpr double kThreshold = 10.5;

void WriteFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ChannelMapStore, WithoutAFileTheMapIsTheDefaultsAndNothingIsWritten) {
    ChannelMapStore store;
    const ChannelMapStore::LoadResult loaded = store.Load(kFactor, kThreshold);
    EXPECT_TRUE(loaded.problems.empty());
    EXPECT_FALSE(loaded.error);
    EXPECT_EQ(store.Map(), ChannelMap::Defaults(kFactor, kThreshold));
    EXPECT_FALSE(QFile::exists(QStringLiteral("channels.ini")));
}

TEST(ChannelMapStore, AMalformedLineIsReportedWithItsLineAndTheRestIsRead) {
    WriteFile(QStringLiteral("channels.ini"), "[T]\n"
                                              "name=Motor temperature\n"
                                              "scale=hot\n"
                                              "high=80\n"
                                              "[I]\n"
                                              "plot=perhaps\n"
                                              "unit=mA\n");
    ChannelMapStore store;
    const ChannelMapStore::LoadResult loaded = store.Load(kFactor, kThreshold);
    ASSERT_EQ(loaded.problems.size(), 2u);
    EXPECT_EQ(loaded.problems[0].line, 3u);
    EXPECT_EQ(loaded.problems[1].line, 6u);
    EXPECT_EQ(store.Map().Find('T')->name, "Motor temperature");
    EXPECT_EQ(store.Map().Find('T')->scale, 1.0);
    EXPECT_EQ(store.Map().Find('T')->high, 80.0);
    EXPECT_EQ(store.Map().Find('I')->unit, "mA");
    EXPECT_EQ(ChannelMapProblemsText(QStringLiteral("channels.ini"), loaded.problems),
              QStringLiteral("channels.ini line 3: \"scale\" expects a number such as 0.5, not "
                             "\"hot\"; the line is skipped. 1 more line(s) skipped."));
}

TEST(ChannelMapStore, AFileThatCannotBeReadLeavesTheDefaultsAndSaysWhy) {
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("channels.ini")));
    ChannelMapStore store;
    const ChannelMapStore::LoadResult loaded = store.Load(kFactor, kThreshold);
    ASSERT_TRUE(loaded.error);
    EXPECT_TRUE(loaded.error->startsWith(QStringLiteral("Could not read channels.ini")))
        << loaded.error->toStdString();
    EXPECT_EQ(store.Map(), ChannelMap::Defaults(kFactor, kThreshold));
}

TEST(ChannelMapStore, AnEditIsInForceSavedAndToldAtOnce) {
    ChannelMapStore store;
    store.Load(kFactor, kThreshold);
    QSignalSpy changed(&store, &ChannelMapStore::Changed);
    ChannelSettings current = *store.Map().Find('I');
    current.name = "Current";
    current.unit = "mA";
    current.high = 3000.0;
    EXPECT_FALSE(store.SetChannel('I', current));
    EXPECT_EQ(*store.Map().Find('I'), current);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<ChannelMap>(), store.Map());
    const QByteArray saved = ReadFile(QStringLiteral("channels.ini"));
    EXPECT_EQ(saved.toStdString(),
              WriteChannelMap(store.Map(), ChannelMap::Defaults(kFactor, kThreshold)));

    // The same settings again change nothing and tell nobody.
    EXPECT_FALSE(store.SetChannel('I', current));
    EXPECT_EQ(changed.size(), 1);

    // A console started later reads what was saved.
    ChannelMapStore later;
    later.Load(kFactor, kThreshold);
    EXPECT_EQ(later.Map(), store.Map());
}

// An operator who edits channels.ini by hand and shares it with a robot keeps comments, order,
// line ends and what this version does not know; only the edited line changes, and what was
// changed in the file since it was read stays too.
TEST(ChannelMapStore, AnEditKeepsTheOperatorsOwnText) {
    const QByteArray mine = "; bench rig\r\n[T]\r\nname = Motor temperature\r\nscale=hot\r\n"
                            "future=1\r\n\r\n[stream]\r\nport=9999\r\n";
    WriteFile(QStringLiteral("channels.ini"), mine);
    ChannelMapStore store;
    store.Load(kFactor, kThreshold);
    WriteFile(QStringLiteral("channels.ini"), mine + "; added meanwhile\r\n");

    ChannelSettings temperature = *store.Map().Find('T');
    temperature.name = "Stator temperature";
    EXPECT_FALSE(store.SetChannel('T', temperature));
    EXPECT_EQ(ReadFile(QStringLiteral("channels.ini")),
              QByteArray("; bench rig\r\n[T]\r\nname = Stator temperature\r\nscale=hot\r\n"
                         "future=1\r\n\r\n[stream]\r\nport=9999\r\n; added meanwhile\r\n"));

    ChannelMapStore later;
    later.Load(kFactor, kThreshold);
    EXPECT_EQ(later.Map(), store.Map());
}

TEST(ChannelMapStore, ASaveThatFailsIsSaidAndTheEditStaysInForce) {
    ChannelMapStore store(QStringLiteral("no/such/folder/channels.ini"));
    store.Load(kFactor, kThreshold);
    ChannelSettings current = *store.Map().Find('I');
    current.name = "Current";
    const std::optional<QString> error = store.SetChannel('I', current);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->startsWith(QStringLiteral("Unable to write file \"channels.ini\"")))
        << error->toStdString();
    EXPECT_EQ(store.Map().Find('I')->name, "Current");
}

struct BatteryRow {
    const char* name;
    const char* file;
    double expectedScale;              // after the factor went from 0.01 to 0.02
    std::optional<double> expectedLow; // after the threshold went from 10.5 to 11
};

class ChannelMapStoreBattery : public ::testing::TestWithParam<BatteryRow> {};

TEST_P(ChannelMapStoreBattery, VFollowsTheConfigPageUnlessTheFileGivesItsOwn) {
    const BatteryRow& row = GetParam();
    WriteFile(QStringLiteral("channels.ini"), row.file);
    ChannelMapStore store;
    store.Load(kFactor, kThreshold);
    QSignalSpy changed(&store, &ChannelMapStore::Changed);
    store.SetBatterySettings(0.02, 11.0);
    EXPECT_EQ(store.Map().Find('V')->scale, row.expectedScale);
    EXPECT_EQ(store.Map().Find('V')->low, row.expectedLow);
    EXPECT_EQ(changed.size(), 1);
    // The other settings the file gave are kept.
    EXPECT_EQ(store.Map().Find('T')->name, "Temperature");
}

// As the window starts: the map is read before the "Config" page's settings are set, over a
// factor and threshold of 0 (no low limit), and what the file says of V holds all the same.
TEST_P(ChannelMapStoreBattery, TheFileHoldsWhenTheSettingsComeAfterItWasRead) {
    const BatteryRow& row = GetParam();
    WriteFile(QStringLiteral("channels.ini"), row.file);
    ChannelMapStore store;
    store.Load(0.0, 0.0);
    QSignalSpy changed(&store, &ChannelMapStore::Changed);
    store.SetBatterySettings(0.02, 11.0);
    EXPECT_EQ(store.Map().Find('V')->scale, row.expectedScale);
    EXPECT_EQ(store.Map().Find('V')->low, row.expectedLow);
    EXPECT_EQ(changed.size(), 1);
    // The other settings the file gave are kept.
    EXPECT_EQ(store.Map().Find('T')->name, "Temperature");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ChannelMapStoreBattery,
    ::testing::Values(
        BatteryRow{"NothingOfV", "[T]\nname=Temperature\n", 0.02, 11.0},
        BatteryRow{"OwnScale", "[T]\nname=Temperature\n[V]\nscale=0.005\n", 0.005, 11.0},
        BatteryRow{"OwnLow", "[T]\nname=Temperature\n[V]\nlow=9\n", 0.02, 9.0},
        BatteryRow{"NoLowAtAll", "[T]\nname=Temperature\n[V]\nlow=\n", 0.02, std::nullopt}),
    testing::RowName());

} // namespace channel_map_store_test
} // namespace torvane
