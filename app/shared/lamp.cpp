/*
 * Paints a circle filled with the stored colour; storing a different colour schedules a repaint.
 */
#include "app/lamp.h"

#include <QPainter>

namespace torvane {

Lamp::Lamp(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void Lamp::SetBrushColor(const QColor& color) {
    if (color == brush_)
        return;
    brush_ = color;
    update();
}

void Lamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(brush_);
    // Keep the circle inside the widget, outline included.
    const int side = std::min(width(), height()) - 1;
    // In a 20 by 30 widget side is 19: the circle spans 0.5 to 19.5 and its 1-pixel pen 0 to 20.
    painter.drawEllipse(QRectF(0.5, 0.5, side, side));
}

} // namespace torvane

#include "app/moc_lamp.cpp"
