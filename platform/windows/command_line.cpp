// Windows: the UTF-16 command line, split as the C runtime splits it, and the parent's console
// for a GUI-subsystem program's output.
#include "platform/command_line.h"

#include <cstdio>

// windows.h first: shellapi.h needs its types.
#include <windows.h>

#include <shellapi.h>

namespace torvane {
namespace {

bool HasStream(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

} // namespace

// argv holds the ANSI code page's rendering, where characters outside it are lost.
QStringList CommandLineArguments(int, char*[]) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    QStringList arguments;
    for (int i = 0; wide != nullptr && i < count; ++i)
        arguments << QString::fromWCharArray(wide[i]);
    ::LocalFree(wide);
    return arguments;
}

// The shell does not wait for a GUI program, so its prompt may come before this output; the
// exit status is read with `start /wait` (cmd) or `Start-Process -Wait` (PowerShell).
void UseParentConsole() {
    const bool hasOut = HasStream(STD_OUTPUT_HANDLE);
    const bool hasErr = HasStream(STD_ERROR_HANDLE);
    if ((hasOut && hasErr) || !::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!hasOut)
        std::freopen("CONOUT$", "w", stdout);
    if (!hasErr)
        std::freopen("CONOUT$", "w", stderr);
}

} // namespace torvane
