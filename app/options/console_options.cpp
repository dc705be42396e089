#include "app/console_options.h"

#include "version/version.h"

#include <QCommandLineParser>

#include <cmath>

namespace torvane {

namespace {

ConsoleCommandLine Answered(ConsoleCommandLine::Outcome outcome, const QString& text) {
    ConsoleCommandLine line;
    line.outcome = outcome;
    line.text = text;
    return line;
}

ConsoleCommandLine Refused(const QString& text) {
    return Answered(ConsoleCommandLine::Outcome::Error, text);
}

// QCommandLineParser names the program after the running application, or writes a placeholder
// when there is none yet; the usage line names the program it was given instead.
QString HelpWithUsageOf(const QCommandLineParser& parser, const QString& program) {
    const QString help = parser.helpText();
    return QStringLiteral("Usage: %1 [options]").arg(program) + help.mid(help.indexOf('\n'));
}

} // namespace

ConsoleCommandLine ParseConsoleCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral(
            "%1. Opens the console window, which reads its settings from config.ini in the working "
            "folder and saves them there when it closes. Qt's own options, such as -platform and "
            "-style, are taken as well.")
            .arg(QLatin1String(kDescription)));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    parser.addOption(version);
    const QCommandLineOption replay(
        QStringLiteral("replay"),
        QStringLiteral("Opens the window and replays the recording <file> in it."),
        QStringLiteral("file"));
    parser.addOption(replay);
    const QCommandLineOption speed(
        QStringLiteral("speed"),
        QStringLiteral("With --replay: replays at <factor> times the recorded pace (a positive "
                       "decimal number, 1 unless given), or as fast as possible with \"max\"."),
        QStringLiteral("factor"));
    parser.addOption(speed);
    const QCommandLineOption exportCsv(
        QStringLiteral("export-csv"),
        QStringLiteral("Writes the frames of the recording <file> to the CSV file named after it "
                       "(--export-csv <file> <out.csv>), without opening the window: time in "
                       "seconds from the start, link, channel, value, marker."),
        QStringLiteral("file"));
    parser.addOption(exportCsv);

    if (!parser.parse(arguments))
        return Refused(parser.errorText());
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
        return Answered(ConsoleCommandLine::Outcome::Help,
                        HelpWithUsageOf(parser, arguments.value(0, QStringLiteral("torvane"))));
    if (parser.isSet(version))
        return Answered(ConsoleCommandLine::Outcome::Version,
                        QStringLiteral("torvane %1\n%2")
                            .arg(QLatin1String(kVersion), QLatin1String(kVersionNotice)));
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(exportCsv)) {
        if (parser.isSet(replay) || parser.isSet(speed))
            return Refused(QStringLiteral("--export-csv opens no window to replay in"));
        if (positional.size() != 1)
            return Refused(positional.isEmpty()
                               ? QStringLiteral("--export-csv needs the CSV file after the "
                                                "recording")
                               : QStringLiteral("unexpected argument \"%1\"").arg(positional[1]));
        ConsoleCommandLine line = Answered(ConsoleCommandLine::Outcome::ExportCsv, {});
        line.recordingFile = parser.value(exportCsv);
        line.csvFile = positional.constFirst();
        return line;
    }
    if (!positional.isEmpty())
        return Refused(QStringLiteral("unexpected argument \"%1\"").arg(positional.constFirst()));
    ConsoleCommandLine line;
    if (parser.isSet(speed) && !parser.isSet(replay))
        return Refused(QStringLiteral("--speed is for --replay"));
    if (parser.isSet(replay)) {
        line.replayFile = parser.value(replay);
        if (line.replayFile.isEmpty())
            return Refused(QStringLiteral("--replay needs a recording file"));
    }
    if (parser.isSet(speed)) {
        const QString text = parser.value(speed);
        bool number = false;
        const double factor = text.toDouble(&number);
        if (text == QLatin1String("max"))
            line.replayAsFastAsPossible = true;
        else if (number && std::isfinite(factor) && factor > 0)
            line.replaySpeed = factor;
        else
            return Refused(
                QStringLiteral("--speed takes a positive number or max, not \"%1\"").arg(text));
    }
    return line;
}

} // namespace torvane
