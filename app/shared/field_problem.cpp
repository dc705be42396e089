#include "app/field_problem.h"

#include "app/legible_colour.h"

#include <QLabel>
#include <QPalette>

namespace torvane {

void ShowFieldProblem(QLabel& label, const QString& text) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, AlertColour(label.palette()));
    label.setPalette(palette);
    label.setText(text);
    label.setToolTip(text); // the label is narrow; the whole text stays readable
    label.show();
}

void ClearFieldProblem(QLabel& label) {
    label.clear();
    label.setToolTip({});
}

} // namespace torvane
