// Windows: the fonts are the system's own, ready before the program starts; nothing to read.
#include "platform/font_warm_up.h"

namespace torvane {

FontWarmUp::FontWarmUp() = default;

} // namespace torvane
