// The rows of the "Channels" page: one per channel and link seen, with the live figures and
// the channel's settings, some of them editable. Refreshed at display rate with the figures of
// that moment; rows are inserted as channels are discovered, never rebuilt per tick, so an
// open editor and the selection stay.
#pragma once

#include "channels/channel_activity.h"
#include "channels/channel_map.h"
#include "channels/channel_texts.h"

#include <QAbstractTableModel>

#include <chrono>
#include <vector>

namespace torvane {

class ChannelTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Letter,
        Name,
        Value,
        Raw,
        Marker,
        LinkColumn,
        Rate,
        Age,
        Unit,
        Scale,
        Offset,
        Decimals,
        Plot,
        Low,
        High,
        ColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;

    // The figures of now, in ChannelActivity's order. Rows of channels seen for the first time
    // are inserted; a list that is not the old one grown (another source) replaces it.
    void Refresh(const std::vector<ChannelActivityFigures>& figures,
                 std::chrono::steady_clock::duration staleAfter);
    void SetChannelMap(const ChannelMap& map);

    char LetterAt(int row) const;
    RecordLink LinkAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An edit of a setting is checked here and asked for through EditRequested; the row shows
    // it once the map has it. A value that does not fit is refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void EditRequested(char letter, const torvane::ChannelSettings& settings);

private:
    struct Row {
        ChannelActivityFigures figures;
        ChannelRowTexts texts;
    };

    const ChannelSettings& SettingsAt(int row) const;
    QVariant SettingText(const ChannelSettings& channel, int column) const;

    std::vector<Row> rows_;
    ChannelMap map_ = ChannelMap::Defaults();
    std::chrono::steady_clock::duration staleAfter_ = std::chrono::seconds(1);
};

} // namespace torvane
