#include "app/channels_panel.h"

#include "app/elided_label.h"
#include "app/error_dialog.h"
#include "app/legible_colour.h"
#include "app/replay_panel.h"
#include "app/status_alert.h"
#include "channels/channel_texts.h"
#include "session/console_session.h"
#include "session/session_replay.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStringList>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <span>
#include <utility>

namespace torvane {
namespace {

constexpr int kAlarmFieldWidth = 320;    // the link fields keep their room beside it
constexpr int kAlarmFieldShortest = 160; // however squeezed, the count and the channel show
constexpr auto kTimeFormat = "HH:mm:ss.zzz";

RecordLink RecordLinkOf(Link link) {
    return link == Link::Serial ? RecordLink::Serial : RecordLink::Udp;
}

// Fired alarms, counting each firing again of a record as one more.
// An alarm stays in sight while it is unacknowledged, and while it is active, acknowledged or
// not: acknowledging says "seen", not "over".
bool InSight(const AlarmRecord& record) {
    return !record.acknowledged || record.active;
}

const AlarmRecord* NewestInSight(const Alarms& alarms) {
    const auto& list = alarms.List();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (InSight(*it))
            return &*it;
    return nullptr;
}

int CountInSight(const Alarms& alarms) {
    const auto& list = alarms.List();
    return static_cast<int>(std::count_if(list.begin(), list.end(), InSight));
}

QTableView* MakeTable(QWidget& parent, QAbstractItemModel& model, const char* name) {
    auto* view = new QTableView(&parent);
    view->setObjectName(QLatin1String(name));
    view->setModel(&model);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->horizontalHeader()->setHighlightSections(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setWordWrap(false);
    // Columns fit what they show when rows come (rarely: a channel or alarm is new), and the
    // operator may widen them; never per refresh, so they do not jump as values change.
    const auto fit = [view] {
        view->resizeColumnsToContents();
        QHeaderView& header = *view->horizontalHeader();
        if (header.stretchLastSection()) { // a last column sized to its text stretches no more
            header.setStretchLastSection(false);
            header.setStretchLastSection(true);
        }
    };
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, view, fit);
    QObject::connect(&model, &QAbstractItemModel::modelReset, view, fit);
    fit(); // for the rows that came before the view was made
    return view;
}

// Narrows the scale and offset columns, as far as a few digits, until the table's columns
// fit its view.
void FitColumnsIntoView(QTableView& view) {
    const int room = view.viewport()->width();
    if (room <= 0)
        return;
    QHeaderView& header = *view.horizontalHeader();
    const int narrowest = view.fontMetrics().horizontalAdvance(QStringLiteral("0.00390…  "));
    for (const int column : {ChannelTableModel::Scale, ChannelTableModel::Offset}) {
        const int excess = header.length() - room;
        if (excess <= 0)
            return;
        const int width = header.sectionSize(column);
        if (width > narrowest)
            header.resizeSection(column, std::max(narrowest, width - excess));
    }
}

QPushButton* MakeButton(QWidget& parent, const QString& text, const char* name) {
    auto* button = new QPushButton(text, &parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

ChannelsPanel::ChannelsPanel(Widgets widgets, ConsoleSession& live, ReplayPanel& shown,
                             const DisplaySettings& display, const QString& mapPath)
    : QObject(&widgets.pages), liveSession_(live), shown_(shown), display_(display),
      statusBar_(widgets.statusBar), store_(mapPath),
      alarmList_([this](const AlarmRecord& r) { return FiredText(r); }),
      beeper_([] { QApplication::beep(); }) {
    const ChannelMapStore::LoadResult loaded =
        store_.Load(display.Values().voltsPerCount, display.Values().batteryThreshold);
    live_ = std::make_unique<Watch>(store_.Map());
    live_->alarms.SetListener([this](AlarmChange change, const AlarmRecord& record,
                                     AlarmRecord::TimePoint, double) {
        if (change != AlarmChange::Fired || record.letter == '\0')
            return;
        const QString limit = record.limit == AlarmLimit::Low ? tr("low") : tr("high");
        emit LiveLimitAlarmFired(
            tr("%1 beyond its %2 limit").arg(QString::fromStdString(record.channelName), limit));
    });
    table_.SetChannelMap(store_.Map());
    alarmList_.Reset(live_->alarms);
    AddPage(widgets.pages);

    // A file the operator got wrong is said once; the console goes on with what it understood.
    problemsText_ = loaded.error.value_or(
        ChannelMapProblemsText(QFileInfo(store_.Path()).fileName(), loaded.problems));
    if (!problemsText_.isEmpty())
        statusBar_.showMessage(problemsText_);

    alarmField_ = new ElidedLabel(&statusBar_);
    alarmField_->setObjectName(QStringLiteral("AlarmStatus"));
    alarmField_->setMaximumWidth(kAlarmFieldWidth);
    alarmField_->SetShortestWidth(kAlarmFieldShortest);
    QPalette palette = alarmField_->palette();
    palette.setColor(QPalette::WindowText, AlertColour(QApplication::palette(alarmField_)));
    alarmField_->setPalette(palette);
    statusBar_.addPermanentWidget(alarmField_);
    alarmField_->hide();

    connect(&store_, &ChannelMapStore::Changed, this,
            [this](const ChannelMap& map) { RunGuarded([&] { MapChanged(map); }); });
    connect(&display_, &DisplaySettings::Changed, this, [this](const DisplayValues& values) {
        RunGuarded([&] {
            store_.SetBatterySettings(values.voltsPerCount, values.batteryThreshold);
            if (replay_ && replay_->recorded)
                replay_->recorded->SetStaleAfter(StaleAfter());
        });
    });
    connect(&table_, &ChannelTableModel::EditRequested, this,
            [this](char letter, const ChannelSettings& settings) {
                RunGuarded([&] { EditChannel(letter, settings); });
            });
    // The live alarms hear the live session itself, whatever is shown.
    connect(&liveSession_, &ConsoleSession::FrameDecoded, this,
            [this](const DecodedFrame& frame) { RunGuarded([&] { Feed(*live_, frame); }); });
    // What is shown is the replay's business only while one runs; live, it is the frames above.
    connect(&shown_, &ReplayPanel::FramesShown, this, [this](std::span<const DecodedFrame> frames) {
        if (!replay_)
            return;
        RunGuarded([&] {
            for (const DecodedFrame& frame : frames)
                Feed(*replay_, frame);
        });
    });
    connect(&shown_, &ReplayPanel::Started, this,
            [this] { RunGuarded([this] { ReplayStarted(); }); });
    connect(&shown_, &ReplayPanel::Ended, this, [this] { RunGuarded([this] { ReplayEnded(); }); });

    timer_.setInterval(kDisplayInterval);
    timer_.callOnTimeout(this, [this] { RunGuarded([this] { ShowNow(); }); });
    timer_.start();
}

ChannelsPanel::~ChannelsPanel() {
    disconnect(&shown_, nullptr, this, nullptr);
    disconnect(&liveSession_, nullptr, this, nullptr);
}

// The page's tab from the start, so the page can be the one the settings restore; its content
// when it is first shown.
void ChannelsPanel::AddPage(QTabWidget& pages) {
    page_ = new QWidget();
    page_->setObjectName(QStringLiteral("TabChannels"));
    page_->installEventFilter(this);
    auto* layout = new QVBoxLayout(page_);
    layout->setContentsMargins(0, 0, 0, 0);
    // The figures show at once when the page is opened, not a tick later.
    connect(&pages, &QTabWidget::currentChanged, this, [this, &pages] {
        if (pages.currentWidget() == page_)
            RunGuarded([this] { ShowNow(); });
    });
    pages.addTab(page_, tr("Channels"));
}

bool ChannelsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == page_ && event->type() == QEvent::Show)
        BuildContent();
    return QObject::eventFilter(watched, event);
}

// Two tables, a splitter and the alarms' buttons cost the window's first frame a few per cent,
// for a page it seldom shows first: they are made when the page is first shown or asked for.
void ChannelsPanel::BuildContent() {
    if (content_)
        return;
    content_ = new QWidget(page_);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    problems_ = new QLabel(content_);
    problems_->setObjectName(QStringLiteral("ChannelMapProblems"));
    problems_->setWordWrap(true);
    QPalette palette = problems_->palette();
    palette.setColor(QPalette::WindowText, AlertColour(QApplication::palette(problems_)));
    problems_->setPalette(palette);
    problems_->setText(problemsText_);
    problems_->setVisible(!problemsText_.isEmpty());
    layout->addWidget(problems_);

    auto* splitter = new QSplitter(Qt::Vertical, content_);
    layout->addWidget(splitter, 1);
    tableView_ = MakeTable(*splitter, table_, "ChannelTable");
    tableView_->setEditTriggers(QAbstractItemView::DoubleClicked |
                                QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    tableView_->setToolTip(tr("Name, unit, scale, offset, decimals, plot and the alarm limits "
                              "are saved to %1 as they are edited.")
                               .arg(QFileInfo(store_.Path()).fileName()));
    splitter->addWidget(tableView_);
    // Room for a name of a few words, however short the names shown so far.
    const auto roomForNames = [this] {
        const int room =
            tableView_->fontMetrics().horizontalAdvance(QStringLiteral("Motor temperature  "));
        if (tableView_->columnWidth(ChannelTableModel::Name) < room)
            tableView_->setColumnWidth(ChannelTableModel::Name, room);
    };
    connect(&table_, &QAbstractItemModel::rowsInserted, tableView_, roomForNames);
    connect(&table_, &QAbstractItemModel::modelReset, tableView_, roomForNames);
    roomForNames();
    // Every column in view at the design size: the settings' numbers give way first (a long
    // scale such as the battery's is cut, its whole text in the cell's tooltip), never the
    // name or the value.
    const auto intoView = [this] { FitColumnsIntoView(*tableView_); };
    connect(&table_, &QAbstractItemModel::rowsInserted, tableView_, intoView);
    connect(&table_, &QAbstractItemModel::modelReset, tableView_, intoView);
    QTimer::singleShot(0, tableView_, intoView); // once the new page is laid out

    auto* alarms = new QWidget(splitter);
    auto* alarmsLayout = new QVBoxLayout(alarms);
    alarmsLayout->setContentsMargins(0, 0, 0, 0);
    alarmsLayout->setSpacing(2);
    auto* bar = new QHBoxLayout();
    bar->addWidget(new QLabel(tr("Alarms"), alarms));
    bar->addStretch(1);
    acknowledge_ = MakeButton(*alarms, tr("Acknowledge"), "BAlarmAcknowledge");
    acknowledgeAll_ = MakeButton(*alarms, tr("Acknowledge All"), "BAlarmAcknowledgeAll");
    mute_ = MakeButton(*alarms, tr("Mute %1 min").arg(kMuteTime.count()), "BAlarmMute");
    mute_->setCheckable(true);
    for (QPushButton* button : {acknowledge_, acknowledgeAll_, mute_})
        bar->addWidget(button);
    alarmsLayout->addLayout(bar);
    alarmView_ = MakeTable(*alarms, alarmList_, "AlarmTable");
    alarmView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    alarmView_->horizontalHeader()->setStretchLastSection(true);
    alarmsLayout->addWidget(alarmView_, 1);
    splitter->addWidget(alarms);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    connect(acknowledge_, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { AcknowledgeSelected(); }); });
    connect(acknowledgeAll_, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { AcknowledgeAll(); }); });
    connect(mute_, &QPushButton::toggled, this, [this](bool on) { Mute(on); });

    // Shown now if the page is, laid out before it is drawn.
    page_->layout()->addWidget(content_);
    content_->show();
    page_->layout()->activate();
}

QWidget& ChannelsPanel::Page() {
    BuildContent();
    return *page_;
}

QTableView& ChannelsPanel::TableView() {
    BuildContent();
    return *tableView_;
}

QTableView& ChannelsPanel::AlarmView() {
    BuildContent();
    return *alarmView_;
}

QPushButton& ChannelsPanel::MuteButton() {
    BuildContent();
    return *mute_;
}

bool ChannelsPanel::Muted() const {
    return mute_ != nullptr && mute_->isChecked();
}

QLabel& ChannelsPanel::AlarmField() {
    return *alarmField_;
}

const Alarms& ChannelsPanel::ShownAlarms() const {
    return Shown().alarms;
}

std::chrono::steady_clock::duration ChannelsPanel::StaleAfter() const {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        display_.Values().staleAfter);
}

// Per frame: a few look-ups and comparisons, nothing drawn.
void ChannelsPanel::Feed(Watch& watch, const DecodedFrame& frame) {
    const RecordLink link = RecordLinkOf(frame.link);
    watch.activity.Seen(link, frame.channel, frame.value, frame.marker, frame.time);
    if (watch.recorded)
        watch.recorded->Frame(link, frame.channel, frame.value, frame.time);
    else if (const ChannelSettings* channel = watch.alarms.Map().Find(frame.channel))
        watch.alarms.Frame(link, frame.channel, channel->Shown(frame.value), frame.time);
}

// Live: a link's state as its health says at this tick. A stale link went stale when its last
// frame became older than the stale time, which is when the alarm is timed, however late the
// tick. A replay: its recording says, up to now.
void ChannelsPanel::WatchLinks(Watch& watch, const TrafficPipeline& session) {
    const TrafficTime now = session.Now();
    if (watch.recorded) {
        watch.recorded->AdvanceTo(now);
        return;
    }
    for (const Link link : {Link::Serial, Link::Udp}) {
        const LinkHealthFigures figures = session.Health(link, now).figures;
        TrafficTime since = now;
        if (figures.state == LinkState::Stale && figures.lastFrameAge)
            since = std::min(now, now - *figures.lastFrameAge + StaleAfter());
        watch.alarms.LinkStateChanged(RecordLinkOf(link), figures.state, since);
    }
    watch.alarms.AdvanceTo(now);
}

void ChannelsPanel::ShowNow() {
    WatchLinks(*live_, liveSession_.Traffic());
    if (replay_)
        WatchLinks(*replay_, shown_.ShownSession());
    Watch& watch = Shown();
    if (page_->isVisible())
        table_.Refresh(watch.activity.Figures(shown_.ShownSession().Now()), StaleAfter());
    alarmList_.Refresh(watch.alarms);
    ShowAlarmField();
    SoundAlert();
    if (Muted() && mutedUntil_.hasExpired())
        mute_->setChecked(false);
}

// The live alarms always; a replay's beside them, said to be the replay's.
void ChannelsPanel::ShowAlarmField() {
    QStringList parts;
    const auto describe = [&parts](const Alarms& alarms, const QString& prefix) {
        const AlarmRecord* newest = NewestInSight(alarms);
        if (!newest)
            return;
        const int count = CountInSight(alarms);
        parts << prefix + tr("%n alarm(s): %1", nullptr, count)
                              .arg(QString::fromStdString(AlarmText(*newest, alarms.Map())));
    };
    describe(live_->alarms, QString());
    if (replay_)
        describe(replay_->alarms, tr("Replay: "));
    if (parts.isEmpty()) {
        alarmField_->hide();
        return;
    }
    const QString text = parts.join(QStringLiteral(" | "));
    alarmField_->setToolTip(parts.join(QLatin1Char('\n')) + QLatin1Char('\n') +
                            tr("Acknowledge on the \"Channels\" page."));
    alarmField_->setText(text);
    alarmField_->show();
}

// Each alarm fired sounds once, live or replayed, and an unacknowledged one again every few
// seconds, unless muted.
void ChannelsPanel::SoundAlert() {
    const auto heard = [](const Alarms& alarms, std::uint64_t& firesHeard) {
        const std::uint64_t fires = alarms.Fires();
        const bool fresh = fires > firesHeard;
        firesHeard = std::max(firesHeard, fires);
        return fresh;
    };
    bool fresh = heard(live_->alarms, liveFiresHeard_);
    std::size_t unacknowledged = live_->alarms.UnacknowledgedCount();
    if (replay_) {
        fresh = heard(replay_->alarms, replayFiresHeard_) || fresh;
        unacknowledged += replay_->alarms.UnacknowledgedCount();
    }
    const bool remind =
        unacknowledged != 0 && sinceAlert_.isValid() &&
        sinceAlert_.hasExpired(std::chrono::milliseconds(kReminderInterval).count());
    if (!fresh && !remind)
        return;
    sinceAlert_.start();
    if (!Muted() && beeper_)
        beeper_();
}

void ChannelsPanel::AcknowledgeSelected() {
    Alarms& alarms = Shown().alarms;
    if (alarmView_) // rows are selected only in a page that was made
        for (const QModelIndex& row : alarmView_->selectionModel()->selectedRows())
            alarms.Acknowledge(alarmList_.IdAt(row.row()));
    ShowNow();
}

void ChannelsPanel::AcknowledgeAll() {
    Shown().alarms.AcknowledgeAll();
    ShowNow();
}

void ChannelsPanel::Mute(bool on) {
    BuildContent(); // the button holds the state
    if (mute_->isChecked() != on) {
        mute_->setChecked(on); // comes back here through toggled
        return;
    }
    if (on) {
        mutedUntil_.setRemainingTime(kMuteTime);
        mute_->setText(tr("Muted until %1")
                           .arg(QDateTime::currentDateTime()
                                    .addSecs(std::chrono::seconds(kMuteTime).count())
                                    .toString(QStringLiteral("HH:mm"))));
    } else {
        mute_->setText(tr("Mute %1 min").arg(kMuteTime.count()));
    }
}

void ChannelsPanel::SetBeeper(std::function<void()> beeper) {
    beeper_ = std::move(beeper);
}

// The clock time an alarm fired: a replay's from its recording's start, a live one's from the
// session clock's distance to now.
QString ChannelsPanel::FiredText(const AlarmRecord& record) {
    QDateTime at;
    if (replay_ && replayStart_) {
        const auto sinceStart = std::chrono::duration_cast<std::chrono::milliseconds>(
            record.fired - SessionReplay::SessionTime(std::chrono::microseconds{0}));
        const auto startMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(replayStart_->time_since_epoch());
        at = QDateTime::fromMSecsSinceEpoch((startMs + sinceStart).count()).toLocalTime();
    } else {
        const auto ago = std::chrono::duration_cast<std::chrono::milliseconds>(liveSession_.Now() -
                                                                               record.fired);
        at = QDateTime::currentDateTime().addMSecs(-ago.count());
    }
    return at.toString(QLatin1String(kTimeFormat));
}

void ChannelsPanel::ReplayStarted() {
    replay_ = std::make_unique<Watch>(store_.Map());
    // The replay's links read as opened at its recording's start.
    replay_->recorded.emplace(replay_->alarms, StaleAfter(),
                              SessionReplay::SessionTime(std::chrono::microseconds{0}));
    replayStart_ =
        shown_.Replay() ? std::optional(shown_.Replay()->RecordingStart()) : std::nullopt;
    replayFiresHeard_ = 0;
    alarmList_.Reset(replay_->alarms);
    ShowNow();
}

void ChannelsPanel::ReplayEnded() {
    replay_.reset();
    replayStart_.reset();
    alarmList_.Reset(live_->alarms);
    ShowNow();
}

void ChannelsPanel::MapChanged(const ChannelMap& map) {
    live_->alarms.SetChannelMap(map);
    if (replay_)
        replay_->alarms.SetChannelMap(map);
    table_.SetChannelMap(map);
}

void ChannelsPanel::StopPlotting(char channel) {
    const ChannelSettings* mapped = store_.Map().Find(channel);
    if (!mapped || !mapped->plotted)
        return;
    ChannelSettings settings = *mapped;
    settings.plotted = false;
    EditChannel(channel, settings);
}

void ChannelsPanel::EditChannel(char letter, const ChannelSettings& settings) {
    if (const std::optional<QString> error = store_.SetChannel(letter, settings))
        ShowStatusAlert(statusBar_, *error);
}

} // namespace torvane

#include "app/moc_channels_panel.cpp"
