// The console program's command line: it opens the window unless asked for its help or its
// version; anything else on the line is refused.
#pragma once

#include <QString>
#include <QStringList>

namespace torvane {

struct ConsoleCommandLine {
    enum class Outcome { Run, Help, Version, Error };

    Outcome outcome = Outcome::Run;
    QString text; // the help or version text, or what is wrong with the command line
};

// Reads the arguments, the program name first, after QApplication has taken out the options
// it handles itself (such as -platform). Prints nothing, and needs no application object.
ConsoleCommandLine ParseConsoleCommandLine(const QStringList& arguments);

} // namespace torvane
