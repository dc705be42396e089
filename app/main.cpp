// Program entry of the console: one window, replaying a recording when the command line asks;
// or, with no window, a recording's frames written as CSV, the help or the version.
#include "app/app_icon.h"
#include "app/console_options.h"
#include "app/fmain.h"
#include "channels/recording_csv.h"
#include "platform/quit_signals.h"
#include "version/version.h"

#include <QApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <optional>
#include <string>

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;

int Fail(const QString& message) {
    std::fprintf(stderr, "torvane: %s\n", qPrintable(message));
    return kExitFailure;
}

// Writes the frames of a recording as CSV; a recording it cannot read gives no file.
int ExportCsv(const QString& recordingPath, const QString& csvPath) {
    QFile recording(recordingPath);
    if (!recording.open(QIODevice::ReadOnly))
        return Fail(
            QStringLiteral("cannot read %1: %2").arg(recordingPath, recording.errorString()));
    const QByteArray text = recording.readAll();
    std::string csv;
    if (const std::optional<torvane::RecordingReadError> error = torvane::AppendFramesCsv(
            {text.constData(), static_cast<std::size_t>(text.size())}, csv))
        return Fail(QStringLiteral("%1: line %2: %3")
                        .arg(recordingPath)
                        .arg(error->lineNumber)
                        .arg(QString::fromStdString(error->what)));
    QSaveFile out(csvPath);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size()) ||
        !out.commit())
        return Fail(QStringLiteral("cannot write %1: %2").arg(csvPath, out.errorString()));
    return 0;
}

// Prints the help or the version and gives the exit status; nothing when the window should open.
std::optional<int> Answer(const torvane::ConsoleCommandLine& commandLine) {
    using Outcome = torvane::ConsoleCommandLine::Outcome;
    switch (commandLine.outcome) {
    case Outcome::Run:
        return std::nullopt;
    case Outcome::Help:
    case Outcome::Version:
        std::fputs(qPrintable(commandLine.text), stdout);
        return 0;
    case Outcome::ExportCsv:
        return ExportCsv(commandLine.recordingFile, commandLine.csvFile);
    case Outcome::Error:
        std::fprintf(stderr, "torvane: %s\nTry 'torvane --help'.\n", qPrintable(commandLine.text));
        return kExitUsage;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[]) {
    // Help and version are answered before the window system is reached, so they work without a
    // display. Qt's own options are known only once QApplication has taken them out, so the
    // line is refused, if at all, after that.
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    if (const torvane::ConsoleCommandLine early = torvane::ParseConsoleCommandLine(rawArguments);
        early.outcome != torvane::ConsoleCommandLine::Outcome::Error)
        if (const std::optional<int> status = Answer(early))
            return *status;

    QApplication application(argc, argv);
    const torvane::ConsoleCommandLine commandLine =
        torvane::ParseConsoleCommandLine(QCoreApplication::arguments());
    if (const std::optional<int> status = Answer(commandLine))
        return *status;
    application.setWindowIcon(torvane::AppIcon());
    // The desktop shows the window under the menu entry's name and icon.
    QGuiApplication::setDesktopFileName(QLatin1String(torvane::kAppId));

    torvane::TFMain window;
    // A session ending or a plain `kill` closes the window the way its close box does, so
    // the settings are saved and the serial port is released; a failed save goes to standard
    // error then, not to a dialog.
    torvane::QuitSignals quitSignals;
    if (const QString error = quitSignals.Install(); !error.isEmpty())
        qWarning("torvane: %s", qPrintable(error));
    QObject::connect(&quitSignals, &torvane::QuitSignals::Received, &window,
                     &torvane::TFMain::CloseOnQuitRequest);
    window.show();
    if (!commandLine.replayFile.isEmpty())
        window.StartReplay(commandLine.replayFile,
                           {commandLine.replaySpeed, commandLine.replayAsFastAsPossible});
    application.exec();
    return 0;
}
