// fontconfig: FcInit loads the default configuration and makes it the current one, which is the
// one Qt's font database then lists and matches in. Loading it from two threads at once is safe
// (fontconfig keeps the first to finish), only wasted.
#include "platform/font_warm_up.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace torvane {

FontWarmUp::FontWarmUp() {
    try {
        reader_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: Qt reads the configuration itself when it needs it, as without us.
    }
}

} // namespace torvane
