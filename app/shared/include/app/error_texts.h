// The texts the window shows for errors that come up from below it as values.
#pragma once

#include "links/link_result.h"

#include <QString>

namespace torvane {

// The message for a failed link operation; empty for a result without an error.
QString LinkErrorText(const LinkResult& result);

// Whether the message goes to the status bar rather than the standard dialog: a refused send
// the operator may simply try again, which must not stop the console with a modal box.
bool ShownInStatusBar(const LinkResult& result);
// A send that reached no socket or no address.
bool NotSentAnywhere(const LinkResult& result);
// The status bar's text for a result ShownInStatusBar.
QString StatusBarText(const LinkResult& result);
// What the status bar says, in red, of a stop that did not go out by UDP.
QString StopNotSentText(const LinkResult& result);

// A listen port outside 0..65535.
QString RangeCheckErrorText();

} // namespace torvane
