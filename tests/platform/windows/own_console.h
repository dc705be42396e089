// A console of the test process's own, for tests that raise Ctrl+C: the event goes to every
// process on the console, which must not include the test runner. Wine gives a process whose
// output is redirected no console at all until it asks for one.
#pragma once

#include <windows.h>

namespace torvane::testing {

inline bool AttachOwnConsole() {
    static const bool attached = [] {
        ::FreeConsole();
        return ::AllocConsole() != 0;
    }();
    return attached;
}

// Ctrl+C on the test's own console; false when there is none to raise it on.
inline bool RaiseCtrlC() {
    return AttachOwnConsole() && ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
}

} // namespace torvane::testing
