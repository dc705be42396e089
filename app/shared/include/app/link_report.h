// How a failed link operation reaches the operator: in the status bar when it is one the
// operator may simply try again, else in the standard dialog.
#pragma once

#include "links/link_result.h"

class QStatusBar;

namespace torvane {

// False when `result` failed, which is then shown.
bool ReportLinkResult(QStatusBar& statusBar, const LinkResult& result);

} // namespace torvane
