/*
 * Shows the channels' live figures beside their settings in one table, with a row for each pair of
 * letter and link. Refresh takes new figures and keeps the existing rows where it can, while
 * SetChannelMap takes new settings and rewrites the rows' texts with them. Edits go the long way
 * round: setData checks the input and emits EditRequested with a changed copy of the settings, and
 * the table shows the result only when the owner hands back a new map through SetChannelMap.
 */
#include "app/channel_table_model.h"

#include "channels/conversions.h"
#include "channels/real_text.h"

#include <QBrush>
#include <QColor>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace torvane {
namespace {

// The most decimals setData accepts for a channel; a larger or negative number is refused.
constexpr int kMaxDecimals = 15;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// Goes through the variant's text, so a number from an editor and typed text are parsed alike.
// Input of spaces alone becomes empty, which clears a limit.
std::string Utf8Of(const QVariant& value) {
    return value.toString().trimmed().toStdString();
}

QString NumberText(double value) {
    return QString::fromStdString(RealText(value));
}

// No limit shows as an empty cell, matching setData, where empty text removes the limit.
QString LimitText(const std::optional<double>& limit) {
    return limit ? NumberText(*limit) : QString();
}

// The letter alone does not identify a row: a channel heard by both links has a row for each.
bool SameKey(const ChannelActivityFigures& a, const ChannelActivityFigures& b) {
    return a.letter == b.letter && a.link == b.link;
}

} // namespace

// Every letter in the figures must be in map_, since the result of Find is dereferenced unchecked.
void ChannelTableModel::Refresh(const std::vector<ChannelActivityFigures>& figures,
                                std::chrono::steady_clock::duration staleAfter) {
    staleAfter_ = staleAfter;
    // Grown: every old row is still there, in order, with new ones between.
    bool grown = figures.size() >= rows_.size();
    // Looks for the old rows, in order, among the figures. With rows A and C, the figures A, B, C
    // match both and count as grown; the figures A, B run out before C is found, and the table is
    // reset.
    for (std::size_t i = 0, j = 0; grown && i < rows_.size(); ++j) {
        if (j == figures.size())
            grown = false;
        else if (SameKey(rows_[i].figures, figures[j]))
            ++i;
    }
    if (!grown) {
        beginResetModel();
        rows_.clear();
        for (const ChannelActivityFigures& f : figures)
            rows_.push_back({f, RowTexts(f, *map_.Find(f.letter), staleAfter_)});
        endResetModel();
        return;
    }
    // Before each step the rows ahead of j already match the figures ahead of j. With rows A, C
    // and figures A, B, C, A is updated, B is inserted at 1 and pushes C to 2, where the next step
    // finds and updates it. Inserting rather than resetting lets the view keep its selection.
    for (std::size_t j = 0; j < figures.size(); ++j) {
        const ChannelActivityFigures& f = figures[j];
        const ChannelRowTexts texts = RowTexts(f, *map_.Find(f.letter), staleAfter_);
        if (j < rows_.size() && SameKey(rows_[j].figures, f)) {
            rows_[j] = {f, texts};
            continue;
        }
        const int at = static_cast<int>(j);
        // One row at a time, announced before rows_ changes, as Qt requires; several new rows may
        // be scattered among the old ones.
        beginInsertRows({}, at, at);
        rows_.insert(rows_.begin() + at, Row{f, texts});
        endInsertRows();
    }
    if (!rows_.empty())
        emit dataChanged(index(0, Value), index(rowCount() - 1, Age));
}

void ChannelTableModel::SetChannelMap(const ChannelMap& map) {
    map_ = map;
    // The stored texts were formatted with the old settings, so they are made again from the
    // figures already held, without waiting for the next Refresh. All columns are reported, since
    // a setting can change any of them.
    for (Row& row : rows_)
        row.texts = RowTexts(row.figures, *map_.Find(row.figures.letter), staleAfter_);
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

char ChannelTableModel::LetterAt(int row) const {
    return rows_.at(static_cast<std::size_t>(row)).figures.letter;
}

RecordLink ChannelTableModel::LinkAt(int row) const {
    return rows_.at(static_cast<std::size_t>(row)).figures.link;
}

// Read from map_ at each call, so two rows of one letter share the same settings. The reference
// should not be kept past the next SetChannelMap.
const ChannelSettings& ChannelTableModel::SettingsAt(int row) const {
    return *map_.Find(LetterAt(row));
}

int ChannelTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ChannelTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Serves both display and editing, so an editor opens with the text the cell shows. Plot has no
// text and ends in the default, as its state is the check box.
QVariant ChannelTableModel::SettingText(const ChannelSettings& channel, int column) const {
    switch (column) {
    case Unit:
        return Text(channel.unit);
    case Scale:
        return NumberText(channel.scale);
    case Offset:
        return NumberText(channel.offset);
    // Given as a number, not text, so the view's standard editor for it is a spin box.
    case Decimals:
        return channel.decimals;
    case Low:
        return LimitText(channel.low);
    case High:
        return LimitText(channel.high);
    default:
        return {};
    }
}

QVariant ChannelTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const ChannelSettings& channel = SettingsAt(index.row());
    const int column = index.column();
    // A row that is not stale falls through to the role check further down and returns nothing,
    // leaving the view's own colour.
    if (role == Qt::ForegroundRole && row.texts.stale)
        return QBrush(QPalette().color(QPalette::Disabled, QPalette::Text));
    if (role == Qt::DecorationRole && column == Letter)
        return QColor(QString::fromStdString(channel.colour));
    if (role == Qt::CheckStateRole && column == Plot)
        return channel.plotted ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole && column >= Value && column <= Age && column != LinkColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // Editing starts from the name in the settings, not from the display text that RowTexts made.
    // It has to come before the switch, which would return the display text for both roles.
    if (role == Qt::EditRole && column == Name)
        return Text(channel.name);
    // A cell cut to its column's width shows its whole text on hovering.
    if (role == Qt::ToolTipRole && column != Plot)
        return data(index, Qt::DisplayRole);
    // From here on both roles get the same text.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (column) {
    case Letter:
        return QString(QLatin1Char(row.figures.letter));
    case Name:
        return Text(row.texts.name);
    case Value:
        return Text(row.texts.value);
    case Raw:
        return Text(row.texts.raw);
    case Marker:
        return Text(row.texts.marker);
    case LinkColumn:
        return Text(row.texts.link);
    case Rate:
        return Text(row.texts.framesPerSecond);
    case Age:
        return Text(row.texts.age);
    default:
        return SettingText(channel, column);
    }
}

// Short headers, so every column fits the page at the window's design size; each says in its
// tooltip what it holds.
QVariant ChannelTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Other roles, vertical headers and sections out of range go to the base class, so the arrays
    // below are indexed only within bounds.
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole) ||
        section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const kHeaders[ColumnCount] = {
        QT_TR_NOOP("Ch"),   QT_TR_NOOP("Name"),  QT_TR_NOOP("Value"),  QT_TR_NOOP("Raw"),
        QT_TR_NOOP("Mark"), QT_TR_NOOP("Link"),  QT_TR_NOOP("/s"),     QT_TR_NOOP("Age"),
        QT_TR_NOOP("Unit"), QT_TR_NOOP("Scale"), QT_TR_NOOP("Offset"), QT_TR_NOOP("Dec."),
        QT_TR_NOOP("Plot"), QT_TR_NOOP("Low"),   QT_TR_NOOP("High")};
    // Runs parallel to kHeaders: a new or moved column needs its entry at the same place in both.
    static const char* const kMeanings[ColumnCount] = {
        QT_TR_NOOP("The channel's letter and its plot colour"),
        QT_TR_NOOP("The channel's name"),
        QT_TR_NOOP("The last value, converted and with its unit"),
        QT_TR_NOOP("The last raw value as it came"),
        QT_TR_NOOP("The last frame's marker"),
        QT_TR_NOOP("The link it came by"),
        QT_TR_NOOP("Frames per second over the last whole second"),
        QT_TR_NOOP("Since the last frame"),
        QT_TR_NOOP("The unit of the converted value"),
        QT_TR_NOOP("Scale: the converted value is raw × scale + offset"),
        QT_TR_NOOP("Offset: the converted value is raw × scale + offset"),
        QT_TR_NOOP("Decimals shown"),
        QT_TR_NOOP("Plotted on the \"Data\" page"),
        QT_TR_NOOP("Low alarm limit; empty for none"),
        QT_TR_NOOP("High alarm limit; empty for none")};
    return tr(role == Qt::DisplayRole ? kHeaders[section] : kMeanings[section]);
}

// The columns made editable here are the ones setData handles under EditRole; Plot is changed
// through its check box instead. The two lists must be kept in step.
Qt::ItemFlags ChannelTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    switch (index.column()) {
    case Name:
    case Unit:
    case Scale:
    case Offset:
    case Decimals:
    case Low:
    case High:
        return flags | Qt::ItemIsEditable;
    case Plot:
        return flags | Qt::ItemIsUserCheckable;
    default:
        return flags;
    }
}

bool ChannelTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= rowCount())
        return false;
    // A copy: neither map_ nor the rows change here. ChannelsPanel passes the edited copy to its
    // store, whose change signal returns the new map through SetChannelMap, and that reports the
    // changed cells to the view.
    ChannelSettings channel = SettingsAt(index.row());
    const std::string text = Utf8Of(value);
    // Infinity and NaN count as no number, even if they parse.
    const auto number = [&]() -> std::optional<double> {
        const std::optional<double> parsed = TryParseReal(text);
        return parsed && std::isfinite(*parsed) ? parsed : std::nullopt;
    };
    // Empty text removes the limit and counts as a valid edit. Text that is no finite number
    // leaves the target alone and returns false.
    const auto limit = [&](std::optional<double>& target) {
        if (text.empty()) {
            target.reset();
            return true;
        }
        const std::optional<double> parsed = number();
        if (parsed)
            target = parsed;
        return parsed.has_value();
    };
    bool taken = false;
    if (role == Qt::CheckStateRole && index.column() == Plot) {
        // Anything but fully checked turns plotting off.
        channel.plotted = value.toInt() == Qt::Checked;
        taken = true;
    } else if (role == Qt::EditRole) {
        switch (index.column()) {
        case Name:
            channel.name = text;
            taken = true;
            break;
        case Unit:
            channel.unit = text;
            taken = true;
            break;
        case Scale:
        case Offset:
            if (const std::optional<double> parsed = number()) {
                (index.column() == Scale ? channel.scale : channel.offset) = *parsed;
                taken = true;
            }
            break;
        case Decimals: {
            const std::optional<std::int32_t> decimals = TryParseInt(text);
            // Both ends are allowed: 0 and 15 are taken, -1 and 16 refused.
            if (decimals && *decimals >= 0 && *decimals <= kMaxDecimals) {
                channel.decimals = *decimals;
                taken = true;
            }
            break;
        }
        case Low:
            taken = limit(channel.low);
            break;
        case High:
            taken = limit(channel.high);
            break;
        default:
            break;
        }
    }
    // Refused input emits nothing and returns false, so the settings stay as they were.
    if (taken)
        emit EditRequested(LetterAt(index.row()), channel);
    return taken;
}

} // namespace torvane

#include "app/moc_channel_table_model.cpp"
