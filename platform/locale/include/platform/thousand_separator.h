// The thousands separator of the user's regional settings, which real-number input must not
// contain: one character as UTF-8, or kDefaultThousandSeparator when the settings have none.
// One implementation per system (see platform/CMakeLists.txt).
#pragma once

#include <string>

namespace torvane::platform {

std::string RegionalThousandSeparator();

} // namespace torvane::platform
