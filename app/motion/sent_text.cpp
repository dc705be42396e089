/*
 * Picks one whole translatable sentence for each combination of links and puts the command's text
 * into it, so translators get full sentences rather than pieces to join.
 */
#include "app/sent_text.h"

#include <QCoreApplication>

namespace torvane {

QString SentText(const QString& command, bool byUdp, bool bySerial) {
    const char* const context = "SentText";
    if (byUdp && bySerial)
        return QCoreApplication::translate(context, "%1 sent by UDP and serial.").arg(command);
    if (byUdp)
        return QCoreApplication::translate(context, "%1 sent by UDP.").arg(command);
    if (bySerial)
        return QCoreApplication::translate(context, "%1 sent by serial.").arg(command);
    return {};
}

} // namespace torvane
