// The console program's command line: it opens the window, replaying a recording if asked,
// unless asked for its help, its version, or a recording exported as CSV (long or wide) or
// MCAP; anything else on the line is refused.
#pragma once

#include <QString>
#include <QStringList>

namespace torvane {

struct ConsoleCommandLine {
    enum class Outcome { Run, Help, Version, ExportCsv, ExportMcap, Error };

    Outcome outcome = Outcome::Run;
    QString text; // the help or version text, or what is wrong with the command line
    // Run: the recording to replay once the window is open (none when empty), and how fast: a
    // factor of the recorded pace, or as fast as possible.
    QString replayFile;
    double replaySpeed = 1.0;
    bool replayAsFastAsPossible = false;
    // ExportCsv, ExportMcap: the recording, and the file its export goes to.
    QString recordingFile;
    QString outputFile;
    // ExportCsv: a column per channel and a row per instant, rather than a row per frame.
    bool wideCsv = false;
    // ExportMcap: chunks compressed with zstd, or left plain.
    bool mcapCompressed = true;
};

// Reads the arguments, the program name first, after QApplication has taken out the options
// it handles itself (such as -platform). Prints nothing, and needs no application object.
ConsoleCommandLine ParseConsoleCommandLine(const QStringList& arguments);

} // namespace torvane
