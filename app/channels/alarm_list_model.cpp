/*
 * Feeds a table view with one row per alarm record, in the order of the alarm list. Reset lays out
 * every row anew, Refresh brings the rows up to date, and RelayOut takes over from Refresh when
 * the known rows no longer lead the list. A row holds its record and the time text made when that
 * alarm was first laid out, which refreshes keep. data() composes the other cells on request from
 * the record and map_, so the Alarms object is read only in Reset, Refresh and RelayOut.
 */
#include "app/alarm_list_model.h"

#include "app/legible_colour.h"
#include "channels/channel_texts.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPalette>

#include <algorithm>
#include <utility>
#include <vector>

namespace torvane {
namespace {

QString QText(const std::string& text) {
    return QString::fromStdString(text);
}

// Alarms about a link rather than a channel's value: data() names the link in place of the channel
// and shows no value or limit figure for them.
bool IsLinkAlarm(const AlarmRecord& record) {
    return record.limit == AlarmLimit::Stale || record.limit == AlarmLimit::Lost;
}

} // namespace

AlarmListModel::AlarmListModel(TimeText timeText, QObject* parent)
    : QAbstractTableModel(parent), timeText_(std::move(timeText)) {}

// The one place timeText_ is called, so a row's time is worked out once, when the row is made.
// Without a callback the time stays empty.
AlarmListModel::Row AlarmListModel::MakeRow(const AlarmRecord& record) const {
    return {record, timeText_ ? timeText_(record) : QString()};
}

// Carries nothing over from the old rows, so it is the call to use when switching to another
// Alarms object, as ChannelsPanel does when a replay starts or ends. Refresh could take the other
// object for an unchanged one if revision and map happened to match, or keep times for matching
// ids.
void AlarmListModel::Reset(const Alarms& alarms) {
    beginResetModel();
    map_ = alarms.Map();
    rows_.clear();
    for (const AlarmRecord& record : alarms.List())
        rows_.push_back(MakeRow(record));
    revision_ = alarms.Revision();
    any_ = true;
    endResetModel();
}

void AlarmListModel::Refresh(const Alarms& alarms) {
    // The map is compared as well as the revision, because the value, limit and tooltip texts
    // depend on it.
    if (any_ && alarms.Revision() == revision_ && alarms.Map() == map_)
        return;
    const auto& list = alarms.List();
    // Past the list's bound a record may leave from anywhere (the oldest one acknowledged and
    // cleared): then the rows are laid out again, each keeping the time it was first shown.
    const bool rowsLead =
        rows_.size() <= list.size() && std::equal(rows_.begin(), rows_.end(), list.begin(),
                                                  [](const Row& row, const AlarmRecord& record) {
                                                      return row.record.id == record.id;
                                                  });
    if (!rowsLead) {
        RelayOut(alarms);
        return;
    }
    map_ = alarms.Map();
    revision_ = alarms.Revision();
    any_ = true;
    // With no rows yet the test above holds trivially: known is 0, nothing is reported as changed
    // and the whole list is inserted below.
    const std::size_t known = rows_.size();
    for (std::size_t i = 0; i < known; ++i)
        rows_[i].record = list[i]; // its time stays as first shown
    if (known != 0)
        emit dataChanged(index(0, 0), index(static_cast<int>(known) - 1, ColumnCount - 1));
    if (list.size() > known) {
        // Qt wants the first and last new row, both inclusive, before rows_ grows: with 3 rows
        // known and 5 records, rows 3 to 4.
        beginInsertRows({}, static_cast<int>(known), static_cast<int>(list.size()) - 1);
        for (std::size_t i = known; i < list.size(); ++i)
            rows_.push_back(MakeRow(list[i]));
        endInsertRows();
    }
}

// Rows and records are both in the order of their ids, so one pass pairs them.
void AlarmListModel::RelayOut(const Alarms& alarms) {
    beginResetModel();
    std::vector<Row> rows;
    rows.reserve(alarms.List().size());
    auto old = rows_.begin();
    for (const AlarmRecord& record : alarms.List()) {
        // Skips the rows whose records have left. With old ids 1, 2, 3 and records 2, 3, 4, row 1
        // is passed over, 2 and 3 keep their times, and 4 finds no old row and gets a new time.
        while (old != rows_.end() && old->record.id < record.id)
            ++old;
        if (old != rows_.end() && old->record.id == record.id)
            rows.push_back({record, old->time});
        else
            rows.push_back(MakeRow(record));
    }
    rows_ = std::move(rows);
    map_ = alarms.Map();
    revision_ = alarms.Revision();
    any_ = true;
    endResetModel();
}

// Throws std::out_of_range for a row that does not exist, as at() checks the index.
std::uint64_t AlarmListModel::IdAt(int row) const {
    return rows_.at(static_cast<std::size_t>(row)).record.id;
}

int AlarmListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int AlarmListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AlarmListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const AlarmRecord& record = row.record;
    // Being unacknowledged comes first: such an alarm has the alert colour even once cleared. An
    // acknowledged one is greyed when cleared and has the view's own colour while active.
    if (role == Qt::ForegroundRole) {
        if (!record.acknowledged)
            return QBrush(AlertColour(QApplication::palette()));
        if (!record.active)
            return QBrush(QPalette().color(QPalette::Disabled, QPalette::Text));
        return {};
    }
    if (role == Qt::FontRole && !record.acknowledged) {
        QFont font;
        font.setBold(true);
        return font;
    }
    if (role == Qt::ToolTipRole)
        return QText(AlarmText(record, map_));
    if (role != Qt::DisplayRole)
        return {};
    // May be null when the map has no such letter; the value is then left empty and the limit
    // shows its name without a figure.
    const ChannelSettings* channel = map_.Find(record.letter);
    switch (index.column()) {
    case Time:
        return row.time;
    case Channel:
        return IsLinkAlarm(record) ? tr("%1 link").arg(QText(LinkName(record.link)))
                                   : QText(record.channelName);
    case Value:
        return IsLinkAlarm(record) || !channel
                   ? QString()
                   : QText(
                         AlarmValueAndLimitTexts(*channel, record.value, record.limitValue).value);
    case Limit:
        if (IsLinkAlarm(record) || !channel)
            return QText(AlarmLimitName(record.limit));
        return QText(AlarmLimitName(record.limit) + ' ' +
                     AlarmValueAndLimitTexts(*channel, record.value, record.limitValue).limit);
    case LinkColumn:
        return QText(LinkName(record.link));
    case State: {
        QString state = record.active ? tr("active") : tr("cleared");
        state += record.acknowledged ? tr(", acknowledged") : tr(", unacknowledged");
        // repeats counts the firings after the first, so 0 adds nothing and 2 reads as fired 2
        // more times.
        if (record.repeats != 0)
            state += tr(", fired %n more time(s)", nullptr, static_cast<int>(record.repeats));
        return state;
    }
    default:
        return {};
    }
}

QVariant AlarmListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Indexed by section, so the entries must stay in the order of the column numbers. They are
    // only marked for translation here; tr() below looks them up at each call.
    static const char* const kHeaders[ColumnCount] = {QT_TR_NOOP("Time"),  QT_TR_NOOP("Channel"),
                                                      QT_TR_NOOP("Value"), QT_TR_NOOP("Limit"),
                                                      QT_TR_NOOP("Link"),  QT_TR_NOOP("State")};
    return section >= 0 && section < ColumnCount ? tr(kHeaders[section]) : QVariant();
}

} // namespace torvane

#include "app/moc_alarm_list_model.cpp"
