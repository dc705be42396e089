// The console's About box: its name, version, what it is, its copyright and its licence.
#pragma once

#include <QString>

class QWidget;

namespace torvane {

// The box's text (rich text).
QString AboutText();
// Shows the box over `parent` and returns when the operator closes it.
void ShowAbout(QWidget* parent);

} // namespace torvane
