// The system's text for a Win32 error code, as UTF-8.
#pragma once

#include <string>

namespace torvane::platform {

std::string SystemMessage(unsigned long errorCode);

// The text for GetLastError().
std::string LastSystemMessage();

} // namespace torvane::platform
