/*
 * Turns a link result into a yes or no for the caller; a failure shown in the dialog may not
 * return, since "Abort" ends the process.
 */
#include "app/link_report.h"

#include "app/error_dialog.h"
#include "app/error_texts.h"

#include <QStatusBar>

namespace torvane {

bool ReportLinkResult(QStatusBar& statusBar, const LinkResult& result) {
    if (result.Ok())
        return true;
    if (ShownInStatusBar(result))
        statusBar.showMessage(StatusBarText(result));
    else
        ShowStandardError(LinkErrorText(result));
    return false;
}

} // namespace torvane
