/*
 * Shows a plain-text label that cuts its text with an ellipsis when the contents rectangle is too
 * narrow, and then offers the whole text in the tooltip. The size hints let a layout squeeze it
 * down to a few characters, while the two setters put floors under the preferred and minimum
 * widths.
 */
#include "app/elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace torvane {
namespace {

// What a squeezed field still shows: a few characters and the ellipsis.
constexpr int kShortestCharacters = 4;

} // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::SetSteadyWidth(int pixels) {
    steadyWidth_ = std::max(0, pixels);
    updateGeometry();
}

void ElidedLabel::SetShortestWidth(int pixels) {
    shortestWidth_ = std::max(0, pixels);
    updateGeometry();
}

QString ElidedLabel::ShownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize ElidedLabel::sizeHint() const {
    QSize size = QLabel::sizeHint();
    size.setWidth(std::max(size.width(), steadyWidth_));
    return size;
}

QSize ElidedLabel::minimumSizeHint() const {
    QSize size = QLabel::minimumSizeHint();
    const int shortest = fontMetrics().averageCharWidth() * kShortestCharacters +
                         fontMetrics().horizontalAdvance(QChar(0x2026));
    // A short text asks for no more than its own width: with a shortest of 45, minimum widths of
    // 20 and 200 give 20 and 45, and a shortestWidth_ of 60 raises both to 60.
    size.setWidth(std::max(std::min(size.width(), shortest), shortestWidth_));
    return size;
}

bool ElidedLabel::event(QEvent* event) {
    // A tooltip that already starts with the full text is left to QLabel, so the text is not shown
    // twice.
    if (event->type() != QEvent::ToolTip || !Elided() || toolTip().startsWith(text()))
        return QLabel::event(event);
    const QString tip = toolTip().isEmpty() ? text() : text() + QStringLiteral("\n\n") + toolTip();
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
    return true;
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    const QString shown = ShownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    // QLabel would paint the uncut text, so frame and text are drawn here with its alignment and
    // colours.
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(),
                          QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

} // namespace torvane

#include "app/moc_elided_label.cpp"
