/*
 * Converts by pointer and explicit length in both directions, so embedded NULs survive and views
 * need no terminator.
 */
#include "text/utf8.h"

#include <QByteArray>

namespace torvane {

std::string Utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QString FromUtf8(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace torvane
