// An input error in one of our own settings, said beside the field in red (not in the error
// dialog, which the window keeps for the files and the links): the label shows the reason until
// the next accepted edit clears it.
#pragma once

#include <QString>

class QLabel;

namespace torvane {

void ShowFieldProblem(QLabel& label, const QString& text);
void ClearFieldProblem(QLabel& label);

} // namespace torvane
