/*
 * Watches the reference widget's resize events and derives the child's geometry from the design
 * rectangle and the total growth since then, so rounding or clamping never accumulates over
 * resizes.
 */
#include "app/anchors.h"

#include <QEvent>
#include <QWidget>

namespace torvane {

Anchors::Anchors(QWidget* child, Qt::Edges edges, QWidget* reference, QSize referenceDesignSize)
    : QObject(child), child_(child), edges_(edges), reference_(reference),
      referenceDesignSize_(referenceDesignSize), designGeometry_(child->geometry()) {
    reference->installEventFilter(this);
}

QRect Anchors::GeometryFor(QSize referenceSize) const {
    const int dx = referenceSize.width() - referenceDesignSize_.width();
    const int dy = referenceSize.height() - referenceDesignSize_.height();
    QRect rect = designGeometry_;
    // With both edges anchored the child stretches, with the right one alone it moves: a reference
    // grown from 400 to 450 widens a 100-wide child to 150, or shifts it by 50.
    if (edges_.testFlag(Qt::RightEdge)) {
        if (edges_.testFlag(Qt::LeftEdge))
            rect.setWidth(std::max(0, rect.width() + dx));
        else
            rect.moveLeft(rect.left() + dx);
    }
    if (edges_.testFlag(Qt::BottomEdge)) {
        if (edges_.testFlag(Qt::TopEdge))
            rect.setHeight(std::max(0, rect.height() + dy));
        else
            rect.moveTop(rect.top() + dy);
    }
    return rect;
}

bool Anchors::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == reference_)
        child_->setGeometry(GeometryFor(reference_->size()));
    // False lets the reference still handle its own resize.
    return false;
}

} // namespace torvane

#include "app/moc_anchors.cpp"
