#include "app/replay_bar.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace torvane {
namespace {

constexpr int kPermille = 1000;
constexpr std::int64_t kTenthsPerMinute = 600;
constexpr std::int64_t kTenthsPerHour = 36'000;

} // namespace

QString ReplayTimeText(std::chrono::microseconds time) {
    const std::int64_t tenths = std::max<std::int64_t>(0, time.count() / 100'000);
    const QString minutesSeconds = QStringLiteral("%1:%2.%3")
                                       .arg(tenths % kTenthsPerHour / kTenthsPerMinute)
                                       .arg(tenths % kTenthsPerMinute / 10, 2, 10, QLatin1Char('0'))
                                       .arg(tenths % 10);
    if (tenths < kTenthsPerHour)
        return minutesSeconds;
    return QStringLiteral("%1:%2")
        .arg(tenths / kTenthsPerHour)
        .arg(minutesSeconds.rightJustified(7, QLatin1Char('0')));
}

int ReplayPermille(std::chrono::microseconds position, std::chrono::microseconds length) {
    if (length.count() <= 0)
        return kPermille;
    const auto clamped = std::clamp(position, std::chrono::microseconds{0}, length);
    return static_cast<int>(static_cast<double>(clamped.count()) * kPermille /
                            static_cast<double>(length.count()));
}

QString ReplayErrorText(const QString& path, const ReplayError& error) {
    if (error.lineNumber == 0)
        return error.what;
    return QObject::tr("Cannot replay %1: line %2: %3")
        .arg(path)
        .arg(error.lineNumber)
        .arg(error.what);
}

ReplayBar::ReplayBar(QWidget* parent)
    : QToolBar(tr("Replay"), parent), label_(new QLabel(this)), progress_(new QProgressBar(this)),
      end_(new QPushButton(tr("End Replay"), this)) {
    setObjectName(QStringLiteral("ReplayBar"));
    setMovable(false);
    setFloatable(false);
    toggleViewAction()->setVisible(false);
    progress_->setRange(0, kPermille);
    progress_->setTextVisible(false);
    progress_->setMaximumWidth(200);
    end_->setAutoDefault(false);
    end_->setObjectName(QStringLiteral("BEndReplay"));
    addWidget(label_);
    addWidget(progress_);
    addWidget(end_);
}

void ReplayBar::ShowReplay(const QString& fileName, std::chrono::microseconds position,
                           std::chrono::microseconds length) {
    label_->setText(tr("Replaying %1: %2 / %3")
                        .arg(fileName, ReplayTimeText(position), ReplayTimeText(length)));
    progress_->setValue(ReplayPermille(position, length));
}

} // namespace torvane

#include "app/moc_replay_bar.cpp"
