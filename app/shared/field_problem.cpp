#include "app/field_problem.h"

#include "app/legible_colour.h"

#include <QLabel>
#include <QPalette>

namespace torvane {
namespace {

constexpr int kRightMargin = 8;

} // namespace

void ShowFieldProblem(QLabel& label, const QString& text) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, AlertColour(label.palette()));
    label.setPalette(palette);
    // The page keeps a label at the size of its first text: it is given the room up to its
    // parent's edge, and a longer reason is elided there with the whole of it in the tooltip.
    const QWidget* parent = label.parentWidget();
    const int width = parent ? parent->width() - label.x() - kRightMargin : label.width();
    label.resize(width, label.height());
    label.setText(label.fontMetrics().elidedText(text, Qt::ElideRight, width));
    label.setToolTip(text);
    label.show();
}

void ClearFieldProblem(QLabel& label) {
    label.clear();
    label.setToolTip({});
}

} // namespace torvane
