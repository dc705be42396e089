// Qt strings to and from the UTF-8 bytes that the protocol core, the settings file and the
// links work with.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace torvane {

std::string Utf8(const QString& text);

// Invalid sequences become U+FFFD, as QString::fromUtf8 reads them.
QString FromUtf8(std::string_view bytes);

} // namespace torvane
