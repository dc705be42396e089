#include "app/error_texts.h"

namespace torvane {

QString LinkErrorText(const LinkResult& result) {
    const QString subject = QString::fromStdString(result.subject);
    switch (result.error) {
    case LinkError::CannotOpenDevice:
        return QStringLiteral("Could not open device ") + subject;
    case LinkError::InvalidPortText:
        return QLatin1Char('"') + subject + QStringLiteral("\" is an invalid integer");
    case LinkError::EmptyMessage:
        return QStringLiteral("Invalid buffersize 0 in Send");
    case LinkError::None:
        break;
    }
    return {};
}

QString RangeCheckErrorText() {
    return QStringLiteral("Range check error");
}

} // namespace torvane
