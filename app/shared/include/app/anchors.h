// Keeps a control's distances to chosen edges of its parent while the parent is resized,
// the way the layout description anchors it.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

namespace torvane {

class Anchors : public QObject {
    Q_OBJECT
public:
    // The child follows the growth of `reference`: its parent, or a widget whose growth the
    // parent follows exactly (a page follows its page control). `referenceDesignSize` is the
    // reference's size for which the child's current geometry was laid out.
    Anchors(QWidget* child, Qt::Edges edges, QWidget* reference, QSize referenceDesignSize);

    // The child's geometry for a reference of `referenceSize`.
    QRect GeometryFor(QSize referenceSize) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* child_;
    Qt::Edges edges_;
    QWidget* reference_;
    QSize referenceDesignSize_;
    QRect designGeometry_;
};

} // namespace torvane
