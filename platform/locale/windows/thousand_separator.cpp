// The user's regional settings on Windows (Control Panel, Region), read as Qt reads them there.
#include "platform/thousand_separator.h"

#include "channels/conversions.h"

#include <windows.h>

namespace torvane::platform {
namespace {

// One character: a surrogate pair is kept whole.
int FirstCharacterLength(const wchar_t* text) {
    return IS_HIGH_SURROGATE(text[0]) && IS_LOW_SURROGATE(text[1]) ? 2 : 1;
}

} // namespace

std::string RegionalThousandSeparator() {
    wchar_t separator[LOCALE_NAME_MAX_LENGTH] = {};
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, separator,
                          LOCALE_NAME_MAX_LENGTH) == 0 ||
        separator[0] == L'\0')
        return std::string(kDefaultThousandSeparator);
    const int length = FirstCharacterLength(separator);
    char utf8[8] = {};
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, separator, length, utf8, sizeof utf8, nullptr, nullptr);
    return bytes > 0 ? std::string(utf8, static_cast<std::size_t>(bytes))
                     : std::string(kDefaultThousandSeparator);
}

} // namespace torvane::platform
