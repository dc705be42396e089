#include "system_message.h"

#include <windows.h>

namespace torvane::platform {
namespace {

// std::system_category() of this GCC reads Win32 codes as C library errno values.
std::string Utf8(const wchar_t* text, int length) {
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

} // namespace

std::string SystemMessage(unsigned long errorCode) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, errorCode, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0)
        return "system error " + std::to_string(errorCode);
    std::string message = Utf8(text, static_cast<int>(length));
    ::LocalFree(text);
    // The system's texts end with a full stop and a line break, which the callers add to.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message;
}

std::string LastSystemMessage() {
    return SystemMessage(::GetLastError());
}

} // namespace torvane::platform
