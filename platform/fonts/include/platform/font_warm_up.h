// Reads the system's font configuration on a thread of its own while the application starts, so
// the window's first text does not wait for it: on Linux desktops fontconfig parses some eighty
// configuration files and its caches before the first font can be chosen, which the GUI library
// would otherwise do on the GUI thread while building the first widget. What is read is the
// configuration the GUI library then takes as the current one, not a copy of it.
#pragma once

#include <thread>

namespace torvane {

class FontWarmUp {
public:
    // Starts reading, where the system has a font configuration to read.
    FontWarmUp();
    // Waits for the reading to end.
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // Waits for the reading to end; the GUI library may use fonts at any time, this only keeps
    // it from reading the same configuration a second time beside the thread.
    void Wait();

private:
    std::thread reader_;
};

} // namespace torvane
