#include "app/status_messages.h"

#include "app/elided_label.h"

#include <QStatusBar>

namespace torvane {
namespace {

// The bar's own width floor: the window's minimum size decides, never the bar's fields.
constexpr int kBarMinimumWidth = 1;
// Where the bar itself would begin a message.
constexpr int kMessageIndent = 4;
// The least room a message keeps beside the fields: enough to tell what it is about.
constexpr int kShortestMessage = 160;

QString TimedLine(const ShownMessage& message) {
    return QStringLiteral("%1  %2").arg(message.at.toString(QStringLiteral("HH:mm:ss")),
                                        message.text);
}

} // namespace

QString StatusHistoryText(const QString& current, const std::deque<ShownMessage>& earlier) {
    QStringList lines;
    if (!current.isEmpty())
        lines.append(current);
    if (!earlier.empty()) {
        if (!lines.isEmpty())
            lines.append(QString());
        lines.append(QObject::tr("Earlier messages:"));
        for (auto it = earlier.rbegin(); it != earlier.rend(); ++it)
            lines.append(TimedLine(*it));
    }
    return lines.join(QLatin1Char('\n'));
}

StatusMessages::StatusMessages(QStatusBar& bar)
    : QObject(&bar), bar_(bar), field_(new ElidedLabel(&bar)) {
    field_->setObjectName(QStringLiteral("StatusMessage"));
    // Drawn over the bar's own drawing of the message, which knows nothing of cutting.
    field_->setAutoFillBackground(true);
    field_->setContentsMargins(kMessageIndent, 0, 0, 0);
    field_->SetShortestWidth(kShortestMessage);
    bar_.insertPermanentWidget(0, field_, 1);
    bar_.setMinimumWidth(kBarMinimumWidth);
    connect(&bar_, &QStatusBar::messageChanged, this, &StatusMessages::Show);
}

void StatusMessages::Show(const QString& message) {
    if (!message.isEmpty()) {
        history_.push_back({QDateTime::currentDateTime(), message});
        if (history_.size() > kKeptMessages + 1)
            history_.pop_front();
    }
    field_->setText(message);
    // The tooltip holds what the field cannot show: the whole message and those before it.
    std::deque<ShownMessage> earlier = history_;
    if (!message.isEmpty())
        earlier.pop_back();
    field_->setToolTip(StatusHistoryText(message, earlier));
}

} // namespace torvane

#include "app/moc_status_messages.cpp"
