// POSIX: argv is the command line; the standard streams are the shell's already.
#include "platform/command_line.h"

namespace torvane {

QStringList CommandLineArguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void UseParentConsole() {}

} // namespace torvane
