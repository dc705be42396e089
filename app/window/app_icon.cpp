/*
 * Gathers PNG resources from 16 to 256 pixels square into one icon.
 */
#include "app/app_icon.h"

namespace torvane {

QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/torvane-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace torvane
