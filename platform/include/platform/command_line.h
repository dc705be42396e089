// What a program's command line and its standard streams are on each system, for the programs'
// help, version and exports that run without a window.
#pragma once

#include <QStringList>

namespace torvane {

// The program's arguments as the system holds them, the program's name first, before any
// QCoreApplication exists: argv in the local 8-bit encoding on POSIX; the UTF-16 command line on
// Windows, so a path outside the ANSI code page ("C:\Users\Jürgen\…") arrives whole.
QStringList CommandLineArguments(int argc, char* argv[]);

// A program built for the Windows GUI subsystem starts with no standard output: when it has
// none, output goes to the console of the shell that started it (cmd, PowerShell), where there
// is one. Output redirected to a file or pipe stays there. Nothing to do elsewhere.
void UseParentConsole();

} // namespace torvane
