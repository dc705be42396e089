// What is the same everywhere: waiting for the reading, if one was started.
#include "platform/font_warm_up.h"

namespace torvane {

FontWarmUp::~FontWarmUp() {
    Wait();
}

void FontWarmUp::Wait() {
    if (reader_.joinable())
        reader_.join();
}

} // namespace torvane
