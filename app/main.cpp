// Program entry of the console: one window, replaying a recording when the command line asks;
// or, with no window, a recording exported (CSV, wide CSV, MCAP), the help or the version.
#include "app/channel_map_store.h"
#include "app/console_options.h"
#include "app/export_channel_settings.h"
#include "app/fmain.h"
#include "app/recording_exports.h"
#include "app/replay_bar.h"
#include "platform/command_line.h"
#include "platform/font_warm_up.h"
#include "platform/quit_signals.h"
#include "version/version.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;

// The exports name, convert and watch the channels as the window would: by the channel map
// beside config.ini, over config.ini's battery settings, with its stale time.
std::optional<torvane::McapChannelSettings> WindowChannelSettings() {
    return torvane::ExportChannelSettings(QStringLiteral("config.ini"),
                                          QString::fromLatin1(torvane::kChannelMapFile));
}

// The wide CSV's column names and conversions; the letters without a channels.ini.
torvane::ChannelLabels MappedLabels() {
    const std::optional<torvane::McapChannelSettings> settings = WindowChannelSettings();
    return settings ? settings->map.Labels() : torvane::NoChannelLabels;
}

// The exit status of what ran without a window (an export, a check), its error on standard
// error.
int Exported(const QString& error) {
    if (error.isEmpty())
        return 0;
    std::fprintf(stderr, "torvane: %s\n", qPrintable(error));
    return kExitFailure;
}

// Prints the help or the version and gives the exit status; nothing when the window should open.
std::optional<int> Answer(const torvane::ConsoleCommandLine& commandLine) {
    using Outcome = torvane::ConsoleCommandLine::Outcome;
    if (commandLine.outcome == Outcome::Run)
        return std::nullopt;
    // What runs without a window writes to the shell's console, also on Windows.
    torvane::UseParentConsole();
    switch (commandLine.outcome) {
    case Outcome::Run:
        return std::nullopt;
    case Outcome::Help:
    case Outcome::Version:
        std::fputs(qPrintable(commandLine.text), stdout);
        return 0;
    case Outcome::ExportCsv:
        return Exported(commandLine.wideCsv
                            ? torvane::ExportWideCsv(commandLine.recordingFile,
                                                     commandLine.outputFile, MappedLabels())
                            : torvane::ExportFramesCsv(commandLine.recordingFile,
                                                       commandLine.outputFile, MappedLabels()));
    case Outcome::ExportMcap:
        return Exported(torvane::ExportMcap(commandLine.recordingFile, commandLine.outputFile,
                                            commandLine.mcapCompressed, nullptr,
                                            WindowChannelSettings()));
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
    const QStringList rawArguments = torvane::CommandLineArguments(argc, argv);
    if (const torvane::ConsoleCommandLine early = torvane::ParseConsoleCommandLine(rawArguments);
        early.outcome != torvane::ConsoleCommandLine::Outcome::Error)
        if (const std::optional<int> status = Answer(early))
            return *status;

    // The font configuration is read on a second core while the application object connects to
    // the display; the first widget needs it.
    torvane::FontWarmUp fontWarmUp;
    QApplication application(argc, argv);
    fontWarmUp.Wait();
    const torvane::ConsoleCommandLine commandLine =
        torvane::ParseConsoleCommandLine(QCoreApplication::arguments());
    if (const std::optional<int> status = Answer(commandLine))
        return *status;
    // The desktop shows the window under the menu entry's name and icon.
    QGuiApplication::setDesktopFileName(QLatin1String(torvane::kAppId));

    // A recording that cannot be replayed is said on standard error before any window opens,
    // as the exports do.
    if (!commandLine.replayFile.isEmpty()) {
        torvane::SessionReplay probe;
        if (const std::optional<torvane::ReplayError> error = probe.Open(commandLine.replayFile))
            return Exported(torvane::ReplayErrorText(commandLine.replayFile, *error));
    }

    torvane::TFMain window;
    // A session ending or a plain `kill` closes the window the way its close box does, so
    // the settings are saved and the serial port is released; a failed save goes to standard
    // error then, not to a dialog.
    torvane::QuitSignals quitSignals;
    if (const QString error = quitSignals.Install(); !error.isEmpty())
        qWarning("torvane: %s", qPrintable(error));
    QObject::connect(&quitSignals, &torvane::QuitSignals::Received, &window,
                     &torvane::TFMain::CloseOnQuitRequest);
    // Logging off or shutting down asks a GUI program through the session manager, not a
    // signal (on Windows WM_QUERYENDSESSION; the process ends right after WM_ENDSESSION, and
    // no close event comes): the window closes while it is asked, so the stop goes out and the
    // settings are saved before the process is ended.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.CloseOnQuitRequest(); });
    // The window is shown from inside the event loop, so a dialog of its start-up (a setting
    // that cannot be read, a recording that cannot be replayed) is a loop nested in it, which a
    // request to quit ends together with it, as it ends any later dialog. Shown before the loop
    // ran, the dialog would end but the loop started after it would not.
    QTimer::singleShot(0, &window, [&window, &commandLine] {
        window.show();
        if (!commandLine.replayFile.isEmpty())
            window.StartReplay(commandLine.replayFile,
                               {commandLine.replaySpeed, commandLine.replayAsFastAsPossible});
    });
    application.exec();
    return 0;
}
