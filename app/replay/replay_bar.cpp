/*
 * Formats replay times and errors, and builds the tool bar that shows and steers a replay. Control
 * runs two ways: the operator's actions leave as signals, while the Show methods bring in the
 * actual state with the widgets' signals blocked, so that showing something never asks for it. The
 * slider works in thousandths of the recording, so a seek needs the length stored by the latest
 * ShowReplay.
 */
#include "app/replay_bar.h"

#include "app/elided_label.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <algorithm>

namespace torvane {
namespace {

constexpr int kPermille = 1000;
constexpr std::int64_t kTenthsPerMinute = 600;
constexpr std::int64_t kTenthsPerHour = 36'000;
constexpr int kSliderWidth = 160;
constexpr int kSliderPageStep = 50;    // a twentieth of the recording per click beside the handle
// An index into kReplaySpeeds, where 2 is "1×"; a change to the order of that table must be
// followed here.
constexpr std::size_t kAsRecorded = 2; // the speed a replay starts at unless told otherwise

} // namespace

QString ReplayTimeText(std::chrono::microseconds time) {
    // Tenths are cut, not rounded, and a negative time counts as zero: 65,250,000 µs give 652
    // tenths, shown as "1:05.2".
    const std::int64_t tenths = std::max<std::int64_t>(0, time.count() / 100'000);
    const QString minutesSeconds = QStringLiteral("%1:%2.%3")
                                       .arg(tenths % kTenthsPerHour / kTenthsPerMinute)
                                       .arg(tenths % kTenthsPerMinute / 10, 2, 10, QLatin1Char('0'))
                                       .arg(tenths % 10);
    if (tenths < kTenthsPerHour)
        return minutesSeconds;
    // With hours in front the minutes need two digits, hence the padding to seven characters:
    // 37,254 tenths give "2:05.4", then "1:02:05.4".
    return QStringLiteral("%1:%2")
        .arg(tenths / kTenthsPerHour)
        .arg(minutesSeconds.rightJustified(7, QLatin1Char('0')));
}

int ReplayPermille(std::chrono::microseconds position, std::chrono::microseconds length) {
    // Keeps the division below from dividing by zero, and the clamp from getting an upper bound
    // under its lower one.
    if (length.count() <= 0)
        return kPermille;
    const auto clamped = std::clamp(position, std::chrono::microseconds{0}, length);
    // Rounds down: 30 s into 12 minutes is 41, and ReplayPositionAt turns 41 back into 29.52 s.
    // The round trip loses time, so a shown position must not be taken for a seek.
    return static_cast<int>(static_cast<double>(clamped.count()) * kPermille /
                            static_cast<double>(length.count()));
}

std::chrono::microseconds ReplayPositionAt(int permille, std::chrono::microseconds length) {
    const int clamped = std::clamp(permille, 0, kPermille);
    return std::chrono::microseconds{
        static_cast<std::int64_t>(static_cast<double>(length.count()) * clamped / kPermille)};
}

QString ReplayClockText(RecordingWallTime start, std::chrono::microseconds position) {
    // The fraction is cut twice, to milliseconds here and to tenths below, so 250 ms show as ".2".
    const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(
        (start + position).time_since_epoch());
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(at.count());
    return local.toString(QStringLiteral("HH:mm:ss.")) + QString::number(local.time().msec() / 100);
}

QString ReplayErrorText(const QString& path, const ReplayError& error) {
    // Line number zero marks an error that belongs to no line; its text is then shown as it
    // stands, without the path.
    if (error.lineNumber == 0)
        return error.what;
    return QObject::tr("Cannot replay %1: line %2: %3")
        .arg(path)
        .arg(error.lineNumber)
        .arg(error.what);
}

ReplayBar::ReplayBar(QWidget* parent)
    : QToolBar(tr("Replay"), parent), label_(new ElidedLabel(this)), clock_(new QLabel(this)),
      pause_(new QToolButton(this)), speed_(new QComboBox(this)), position_(new QSlider(this)),
      end_(new QPushButton(tr("End Replay"), this)) {
    setObjectName(QStringLiteral("ReplayBar"));
    setMovable(false);
    setFloatable(false);
    // Keeps the bar out of the main window's context menu of tool bars, where the operator could
    // otherwise show or hide it by hand.
    toggleViewAction()->setVisible(false);
    clock_->setObjectName(QStringLiteral("ReplayClock"));
    clock_->setToolTip(tr("The recording's clock"));
    pause_->setObjectName(QStringLiteral("BReplayPause"));
    pause_->setText(tr("Pause"));
    pause_->setCheckable(true);
    pause_->setToolTip(tr("Pauses the replay where it is; click again to play on"));
    speed_->setObjectName(QStringLiteral("ReplaySpeed"));
    speed_->setToolTip(tr("Replay speed: a factor of the recorded pace, or as fast as it goes"));
    // Items go in by table order, so an item's index is also its index in kReplaySpeeds; the
    // handler below and ShowPace both rely on that. The texts are decoded as UTF-8 because of "¼"
    // and "½".
    for (const ReplaySpeed& speed : kReplaySpeeds)
        speed_->addItem(QString::fromUtf8(speed.text));
    speed_->setCurrentIndex(kAsRecorded);
    position_->setObjectName(QStringLiteral("ReplayPosition"));
    position_->setOrientation(Qt::Horizontal);
    position_->setRange(0, kPermille);
    position_->setPageStep(kSliderPageStep);
    position_->setMinimumWidth(kSliderWidth / 2);
    position_->setMaximumWidth(kSliderWidth);
    position_->setToolTip(tr("Where the replay is; drag or click to go elsewhere"));
    end_->setAutoDefault(false);
    end_->setObjectName(QStringLiteral("BEndReplay"));
    addWidget(label_);
    addSeparator();
    addWidget(clock_);
    addSeparator();
    addWidget(pause_);
    addWidget(speed_);
    addWidget(position_);
    addWidget(end_);

    // Toggled also fires when code checks the button, which is why ShowPaused blocks it.
    connect(pause_, &QToolButton::toggled, this, [this](bool paused) {
        pause_->setText(paused ? tr("Play") : tr("Pause"));
        emit PausedChosen(paused);
    });
    // Activated comes only from the operator's choice, unlike currentIndexChanged, so setting the
    // index above asks for no pace.
    connect(speed_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < kReplaySpeeds.size())
            emit PaceChosen(kReplaySpeeds[static_cast<std::size_t>(index)].pace);
    });
    // A drag seeks where it is let go; a click beside the handle or a key at once.
    connect(position_, &QSlider::sliderReleased, this, &ReplayBar::Seek);
    // The value changes all through a drag; seeking each time could replay the recording anew at
    // every step back, so only changes with the handle up count here.
    connect(position_, &QSlider::valueChanged, this, [this] {
        if (!position_->isSliderDown())
            Seek();
    });
}

// The slider's step limits how finely this seeks: one thousandth of a 12-minute recording is 720
// ms.
void ReplayBar::Seek() {
    emit SeekChosen(ReplayPositionAt(position_->value(), length_));
}

void ReplayBar::ShowReplay(const QString& fileName, std::chrono::microseconds position,
                           std::chrono::microseconds length, RecordingWallTime start) {
    length_ = length;
    // All three texts go in with one call, so a "%2" inside the file name is left alone.
    label_->setText(tr("Replaying %1: %2 / %3")
                        .arg(fileName, ReplayTimeText(position), ReplayTimeText(length)));
    clock_->setText(ReplayClockText(start, position));
    // While the operator holds the handle, moving it would pull it away from the place being
    // chosen; the texts go on updating.
    if (!position_->isSliderDown()) {
        const QSignalBlocker shownNotChosen(position_);
        position_->setValue(ReplayPermille(position, length));
    }
}

void ReplayBar::ShowPace(ReplayPace pace) {
    const QSignalBlocker shownNotChosen(speed_);
    for (std::size_t at = 0; at < kReplaySpeeds.size(); ++at) {
        const ReplayPace& offered = kReplaySpeeds[at].pace;
        // At full speed only the flag is compared, and the factor is ignored. A pace that the
        // table does not offer leaves the selection as it was.
        if (pace.asFastAsPossible ? offered.asFastAsPossible : offered == pace)
            speed_->setCurrentIndex(static_cast<int>(at));
    }
}

void ReplayBar::ShowPaused(bool paused) {
    const QSignalBlocker shownNotChosen(pause_);
    pause_->setChecked(paused);
    // The blocked signal also skips the handler that changes the text, so it is set here too.
    pause_->setText(paused ? tr("Play") : tr("Pause"));
}

} // namespace torvane

#include "app/moc_replay_bar.cpp"
