// The texts the window shows for errors that come up from below it as values.
#pragma once

#include "links/link_result.h"

#include <QString>

namespace torvane {

// The dialog message for a failed link operation; empty for a result without an error.
QString LinkErrorText(const LinkResult& result);

// A listen port outside 0..65535.
QString RangeCheckErrorText();

} // namespace torvane
