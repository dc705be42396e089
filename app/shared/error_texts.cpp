/*
 * Turns a LinkResult into the wording the operator reads. LinkErrorText gives the bare reason
 * without a final full stop, and the status bar and stop texts build a sentence around it.
 * NotSentAnywhere decides which reasons the status bar wraps that way.
 */
#include "app/error_texts.h"

namespace torvane {

QString LinkErrorText(const LinkResult& result) {
    const QString subject = QString::fromStdString(result.subject);
    switch (result.error) {
    case LinkError::CannotOpenDevice:
        // The system's reason follows the name; the error dialog adds the final ".".
        if (result.reason.empty())
            return QStringLiteral("Could not open device ") + subject;
        // Both places are filled in one arg call, so a "%2" inside the device name stays as text.
        return QStringLiteral("Could not open device %1 (%2)")
            .arg(subject, QString::fromStdString(result.reason));
    case LinkError::InvalidPortText:
        return QLatin1Char('"') + subject + QStringLiteral("\" is an invalid integer");
    case LinkError::EmptyMessage:
        return QStringLiteral("Invalid buffersize 0 in Send");
    case LinkError::SendRefused:
        return QStringLiteral("This computer refused to send to %1 (a firewall rule?); the "
                              "message was dropped")
            .arg(subject);
    case LinkError::NoSocket:
        return QStringLiteral("no UDP socket is open");
    case LinkError::SocketClosed:
        return QStringLiteral("the UDP socket is not open");
    case LinkError::HostLookingUp:
        return QStringLiteral("%1 is still being looked up").arg(subject);
    case LinkError::HostNotFound:
        return QStringLiteral("no address found for \"%1\"").arg(subject);
    case LinkError::None:
        break;
    }
    // LinkError::None ends here and gives an empty text.
    return {};
}

bool NotSentAnywhere(const LinkResult& result) {
    switch (result.error) {
    case LinkError::NoSocket:
    case LinkError::SocketClosed:
    case LinkError::HostLookingUp:
    case LinkError::HostNotFound:
        return true;
    default:
        return false;
    }
}

bool ShownInStatusBar(const LinkResult& result) {
    return result.error == LinkError::SendRefused || NotSentAnywhere(result);
}

// A refused send already reads as a whole sentence and passes unchanged, while NoSocket becomes
// "Not sent by UDP: no UDP socket is open."
QString StatusBarText(const LinkResult& result) {
    return NotSentAnywhere(result)
               ? QStringLiteral("Not sent by UDP: %1.").arg(LinkErrorText(result))
               : LinkErrorText(result);
}

// Needs a result that carries an error: None would leave nothing between the colon and the full
// stop.
QString StopNotSentText(const LinkResult& result) {
    return QStringLiteral("Stop not sent by UDP: %1.").arg(LinkErrorText(result));
}

QString RangeCheckErrorText() {
    return QStringLiteral("Range check error");
}

} // namespace torvane
