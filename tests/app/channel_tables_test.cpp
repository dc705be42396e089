// The two tables of the "Channels" page as models: channels are inserted as they are
// discovered and never rebuilt per refresh, so an open editor and the selection stay; an edit
// is checked and asked for, not applied behind the map's back; the alarm list grows by the
// alarms fired and keeps the time each was first shown at.
#include "app/alarm_list_model.h"
#include "app/channel_table_model.h"

#include <QBrush>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <vector>

namespace torvane {
namespace channel_tables_test {

using namespace std::chrono_literals;
using TimePoint = ChannelActivity::TimePoint;
// A fixed instant one hour past the clock's epoch. The tests add durations to it and pass the sums
// in, so ages and order follow from the numbers and not from when the test runs.
const TimePoint kStart{std::chrono::hours(1)};

// Member initialisers run before the constructor body, so both spies already listen when the map
// is set: a reset signalled by SetChannelMap would count in the tests below too.
class ChannelTableTest : public ::testing::Test {
protected:
    ChannelTableTest() { model.SetChannelMap(ChannelMap::Defaults(0.01, 10.5)); }

    // Reads through data() as a view does. An invalid variant turns into an empty string, so an
    // empty result does not tell a missing value from an empty one.
    QString Cell(int row, int column, int role = Qt::DisplayRole) {
        return model.data(model.index(row, column), role).toString();
    }

    ChannelActivity activity;
    ChannelTableModel model;
    // The spies connect to the model as they are built, so they must stay declared after it.
    QSignalSpy inserted{&model, &QAbstractItemModel::rowsInserted};
    QSignalSpy reset{&model, &QAbstractItemModel::modelReset};
};

TEST_F(ChannelTableTest, ChannelsAreInsertedAsTheyAreDiscoveredInTheMapsOrder) {
    // V over UDP is found first yet ends in row 2: the rows follow the map's order, not the order
    // of discovery.
    activity.Seen(RecordLink::Udp, 'V', 1234, 0, kStart);
    model.Refresh(activity.Figures(kStart), 1s);
    activity.Seen(RecordLink::Udp, 'T', 250, 5, kStart);
    activity.Seen(RecordLink::Serial, 'V', 1000, 0, kStart);
    // Two channels are new here, T and V over serial, and each is inserted by a signal of its own:
    // 1 + 2 makes the 3 counted below. The refresh after it finds nothing new and adds none.
    model.Refresh(activity.Figures(kStart + 100ms), 1s);
    model.Refresh(activity.Figures(kStart + 200ms), 1s);
    EXPECT_EQ(inserted.size(), 3);
    EXPECT_EQ(reset.size(), 0);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(Cell(0, ChannelTableModel::Letter), QStringLiteral("T"));
    EXPECT_EQ(Cell(1, ChannelTableModel::LinkColumn), QStringLiteral("Serial"));
    EXPECT_EQ(Cell(2, ChannelTableModel::LinkColumn), QStringLiteral("UDP"));
    EXPECT_EQ(Cell(2, ChannelTableModel::Name), QStringLiteral("Battery"));
    // The raw 1234 times the factor 0.01.
    EXPECT_EQ(Cell(2, ChannelTableModel::Value), QStringLiteral("12.34 V"));
    EXPECT_EQ(Cell(2, ChannelTableModel::Raw), QStringLiteral("1234"));
    EXPECT_EQ(Cell(0, ChannelTableModel::Marker), QStringLiteral("5"));
    // Seen at the start and last refreshed 200 ms later.
    EXPECT_EQ(Cell(2, ChannelTableModel::Age), QStringLiteral("0.2 s"));
    EXPECT_EQ(Cell(2, ChannelTableModel::Low), QStringLiteral("10.5"));
    EXPECT_EQ(model.data(model.index(2, ChannelTableModel::Plot), Qt::CheckStateRole).toInt(),
              Qt::Checked);

    // Another source's figures (a replay's) replace the rows.
    ChannelActivity replay;
    // These figures have neither T nor V, so inserting rows cannot lead from the old table to the
    // new one; a single reset is expected instead.
    replay.Seen(RecordLink::Serial, 'M', 7, 0, kStart);
    model.Refresh(replay.Figures(kStart), 1s);
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(ChannelTableTest, ARowPastTheStaleTimeIsGreyed) {
    activity.Seen(RecordLink::Udp, 'T', 1, 0, kStart);
    // An age equal to the stale time still counts as fresh and leaves the view's own colour; only
    // the 1.1 s below is past it.
    model.Refresh(activity.Figures(kStart + 1s), 1s);
    EXPECT_FALSE(
        model.data(model.index(0, ChannelTableModel::Value), Qt::ForegroundRole).isValid());
    model.Refresh(activity.Figures(kStart + 1100ms), 1s);
    EXPECT_TRUE(model.data(model.index(0, ChannelTableModel::Value), Qt::ForegroundRole).isValid());
}

struct EditRow {
    const char* name;
    int column;
    QVariant value;
    int role;
    // Whether setData returns true and asks once. A refused edit must return false and ask for
    // nothing.
    bool taken;
};

// The rows build on each other: every accepted edit goes back into the model, so the cells checked
// at the end show all of them together. Reordering or dropping a row can change those cells.
TEST_F(ChannelTableTest, EditsAreCheckedAndAskedForNotApplied) {
    activity.Seen(RecordLink::Udp, 'T', 655, 0, kStart);
    model.Refresh(activity.Figures(kStart), 1s);
    QSignalSpy asked(&model, &ChannelTableModel::EditRequested);
    // The refusals differ in kind: "x" is no number, "1e999" overflows a double, 16 decimals are
    // out of range and Raw holds no setting. An emptied low is accepted, since it means no limit.
    const EditRow rows[] = {
        {"name", ChannelTableModel::Name, QStringLiteral(" Motor temperature "), Qt::EditRole,
         true},
        {"unit", ChannelTableModel::Unit, QStringLiteral("°C"), Qt::EditRole, true},
        {"scale", ChannelTableModel::Scale, QStringLiteral("0.1"), Qt::EditRole, true},
        {"scale not a number", ChannelTableModel::Scale, QStringLiteral("x"), Qt::EditRole, false},
        {"scale not finite", ChannelTableModel::Scale, QStringLiteral("1e999"), Qt::EditRole,
         false},
        {"offset", ChannelTableModel::Offset, QStringLiteral("-40"), Qt::EditRole, true},
        {"decimals", ChannelTableModel::Decimals, QStringLiteral("1"), Qt::EditRole, true},
        {"decimals out of range", ChannelTableModel::Decimals, QStringLiteral("16"), Qt::EditRole,
         false},
        {"high", ChannelTableModel::High, QStringLiteral("80"), Qt::EditRole, true},
        {"low emptied: none", ChannelTableModel::Low, QString(), Qt::EditRole, true},
        {"plot", ChannelTableModel::Plot, int(Qt::Checked), Qt::CheckStateRole, true},
        {"raw is not a setting", ChannelTableModel::Raw, QStringLiteral("1"), Qt::EditRole, false},
    };
    for (const EditRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Leaves only this row's request in the spy, so that index 0 below is the right one.
        asked.clear();
        EXPECT_EQ(model.setData(model.index(0, row.column), row.value, row.role), row.taken);
        ASSERT_EQ(asked.size(), row.taken ? 1 : 0);
        if (!row.taken)
            continue;
        EXPECT_EQ(asked[0][0].value<char>(), 'T');
        const auto settings = asked[0][1].value<ChannelSettings>();
        // The request carries all of T's settings, the earlier edits among them, so starting again
        // from the defaults loses none of them.
        ChannelMap map = ChannelMap::Defaults(0.01, 10.5);
        *map.Find('T') = settings;
        model.SetChannelMap(map); // as the store tells it
    }
    EXPECT_EQ(Cell(0, ChannelTableModel::Name), QStringLiteral("Motor temperature"));
    // 655 * 0.1 - 40 = 25.5, shown with the one decimal and the unit edited above.
    EXPECT_EQ(Cell(0, ChannelTableModel::Value), QStringLiteral("25.5 °C"));
    EXPECT_EQ(Cell(0, ChannelTableModel::High), QStringLiteral("80"));
    EXPECT_EQ(Cell(0, ChannelTableModel::Low), QString());
}

TEST(AlarmListModel, GrowsByTheAlarmsFiredAndKeepsTheTimeFirstShown) {
    ChannelMap map = ChannelMap::Defaults(0.01, 10.5);
    map.Find('T')->high = 80.0;
    Alarms alarms(map);
    int timeAsked = 0;
    // The text carries the record's id, which ties a time cell to its record, and the counter
    // shows how often the model asks.
    AlarmListModel model([&](const AlarmRecord& record) {
        ++timeAsked;
        return QStringLiteral("#%1").arg(record.id);
    });
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.Reset(alarms);
    EXPECT_EQ(model.rowCount(), 0);

    // Alarms take scaled values: 10.0 V is under the low limit of 10.5 and fires #1.
    alarms.Frame(RecordLink::Udp, 'V', 10.0, kStart);
    model.Refresh(alarms);
    alarms.Frame(RecordLink::Udp, 'T', 85.0, kStart + 1s);
    alarms.LinkStateChanged(RecordLink::Serial, LinkState::Lost, kStart + 2s);
    // Two alarms have fired since the last refresh, and they arrive in one insertion: two signals
    // for three rows.
    model.Refresh(alarms);
    model.Refresh(alarms); // nothing moved
    EXPECT_EQ(inserted.size(), 2);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(timeAsked, 3);
    const auto cell = [&](int row, int column) {
        return model.data(model.index(row, column)).toString().toStdString();
    };
    EXPECT_EQ(cell(0, AlarmListModel::Time), "#1");
    EXPECT_EQ(cell(0, AlarmListModel::Channel), "Battery");
    EXPECT_EQ(cell(0, AlarmListModel::Value), "10.00 V");
    EXPECT_EQ(cell(0, AlarmListModel::Limit), "low 10.50 V");
    EXPECT_EQ(cell(0, AlarmListModel::LinkColumn), "UDP");
    EXPECT_EQ(cell(0, AlarmListModel::State), "active, unacknowledged");
    EXPECT_EQ(cell(1, AlarmListModel::Limit), "high 80");
    EXPECT_EQ(cell(2, AlarmListModel::Channel), "Serial link");
    EXPECT_EQ(cell(2, AlarmListModel::Limit), "lost");

    // 11.0 is back above 10.5, which clears #1. Its row stays and changes state in place, without
    // asking for the time again.
    alarms.Frame(RecordLink::Udp, 'V', 11.0, kStart + 3s);
    alarms.Acknowledge(model.IdAt(0));
    model.Refresh(alarms);
    EXPECT_EQ(cell(0, AlarmListModel::State), "cleared, acknowledged");
    EXPECT_EQ(cell(0, AlarmListModel::Time), "#1");
    EXPECT_EQ(timeAsked, 3);
}

// Past the bound the oldest record acknowledged and cleared leaves, here from the middle of the
// list: every row still shows its own record with the time first shown for it.
TEST(AlarmListModel, ARecordLeavingFromTheMiddleTakesItsTimeWithIt) {
    ChannelMap map = ChannelMap::Defaults(0.01, 10.5);
    map.Find('T')->high = 80.0;
    Alarms alarms(map);
    int timeAsked = 0;
    AlarmListModel model([&](const AlarmRecord& record) {
        ++timeAsked;
        return QStringLiteral("#%1").arg(record.id);
    });
    alarms.Frame(RecordLink::Udp, 'V', 10.0, kStart); // #1: stays unacknowledged
    auto t = kStart;
    // Each round fires T with 85, clears it with 70 and acknowledges the newest record, which
    // makes that record one that may leave.
    const auto fireAndClearT = [&] {
        alarms.Frame(RecordLink::Udp, 'T', 85.0, t += 1s);
        alarms.Frame(RecordLink::Udp, 'T', 70.0, t += 1s);
        alarms.Acknowledge(alarms.List().back().id);
    };
    // Counts from 1 because the V alarm already takes one place; the list is then exactly full.
    for (std::size_t i = 1; i < Alarms::kMaxRecords; ++i)
        fireAndClearT();
    model.Reset(alarms);
    ASSERT_EQ(model.rowCount(), static_cast<int>(Alarms::kMaxRecords));
    fireAndClearT(); // #2, the oldest acknowledged and cleared, leaves
    model.Refresh(alarms);
    ASSERT_EQ(model.rowCount(), static_cast<int>(Alarms::kMaxRecords));
    // #1 is still active and keeps row 0, so with #2 gone the next row is #3.
    EXPECT_EQ(model.IdAt(1), 3U);
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString time = model.data(model.index(row, AlarmListModel::Time)).toString();
        ASSERT_EQ(time, QStringLiteral("#%1").arg(model.IdAt(row))) << "row " << row;
    }
    // One call for each row of the reset, and one for the record added after it.
    EXPECT_EQ(timeAsked, static_cast<int>(Alarms::kMaxRecords) + 1) << "only the new row asked";
}

} // namespace channel_tables_test
} // namespace torvane
