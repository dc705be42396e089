// The alarm list of the "Channels" page: one row per alarm record, oldest first, with its time,
// channel, value, limit, link and state. Redrawn only when the alarms' revision moved.
#pragma once

#include "channels/alarms.h"
#include "channels/channel_map.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace torvane {

class AlarmListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, Channel, Value, Limit, LinkColumn, State, ColumnCount };

    // How a record's time is shown (the clock time it fired).
    using TimeText = std::function<QString(const AlarmRecord& record)>;

    explicit AlarmListModel(TimeText timeText, QObject* parent = nullptr);

    // The list as `alarms` holds it now; does nothing when its revision did not move since.
    void Refresh(const Alarms& alarms);
    // Another list (a replay's alarms, or live ones again).
    void Reset(const Alarms& alarms);

    std::uint64_t IdAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Row {
        AlarmRecord record;
        QString time;
    };

    Row MakeRow(const AlarmRecord& record) const;
    // The list again, after a record left from among the rows.
    void RelayOut(const Alarms& alarms);

    TimeText timeText_;
    std::vector<Row> rows_;
    ChannelMap map_;
    std::uint64_t revision_ = 0;
    bool any_ = false; // a list was shown
};

} // namespace torvane
