// The application icon, in every size it is drawn in.
#pragma once

#include <QIcon>

namespace torvane {
QIcon AppIcon();
}
