/*
 * Turns a link result's error code and subject into operator text, and picks out the one error
 * meant for the status bar.
 */
#include "app/error_texts.h"

namespace torvane {

// The subject is quoted for bad port text, so 80a gives "80a" is an invalid integer; EmptyMessage
// ignores it.
QString LinkErrorText(const LinkResult& result) {
    const QString subject = QString::fromStdString(result.subject);
    switch (result.error) {
    case LinkError::CannotOpenDevice:
        return QStringLiteral("Could not open device ") + subject;
    case LinkError::InvalidPortText:
        return QLatin1Char('"') + subject + QStringLiteral("\" is an invalid integer");
    case LinkError::EmptyMessage:
        return QStringLiteral("Invalid buffersize 0 in Send");
    case LinkError::SendRefused:
        return QStringLiteral("This computer refused to send to %1 (a firewall rule?); the "
                              "message was dropped")
            .arg(subject);
    case LinkError::None:
        break;
    }
    // With no default case, an error added without its own text also ends here as an empty string.
    return {};
}

bool ShownInStatusBar(const LinkResult& result) {
    return result.error == LinkError::SendRefused;
}

QString RangeCheckErrorText() {
    return QStringLiteral("Range check error");
}

} // namespace torvane
