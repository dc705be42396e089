// Where Qt reads the regional settings itself (the locale environment on Linux).
#include "platform/thousand_separator.h"

#include "channels/conversions.h"

#include <QLocale>

namespace torvane::platform {

std::string RegionalThousandSeparator() {
    const QString separator = QLocale::system().groupSeparator();
    return separator.isEmpty() ? std::string(kDefaultThousandSeparator)
                               : separator.left(1).toStdString();
}

} // namespace torvane::platform
