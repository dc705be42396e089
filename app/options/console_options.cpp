/*
 * Turns the argument list into one ConsoleCommandLine: the options are declared to a local
 * QCommandLineParser, then what was set is tested in a fixed order. Parse errors come first, then
 * help, version, options that don't go together, an export, and last a run with or without a
 * replay. The first test that settles the outcome returns at once, so the later steps rely on what
 * the earlier ones ruled out.
 */
#include "app/console_options.h"

#include "version/version.h"

#include <QCommandLineParser>

#include <cmath>

namespace torvane {

namespace {

// The fields not set here keep their defaults; the export branch starts from this with an empty
// text and then fills in its files.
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
    // The cut starts at the first line break and keeps it, so the parser's own usage line is
    // replaced and the description and option list follow unchanged.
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
    // Without a value name this is a plain switch, so in "--export-csv run.rec --wide out.csv" the
    // last word stays a positional argument.
    const QCommandLineOption wide(
        QStringLiteral("wide"),
        QStringLiteral("With --export-csv: one column per channel and one row per instant, as "
                       "spreadsheets and plotting tools open it, instead of a row per frame."));
    parser.addOption(wide);
    const QCommandLineOption exportMcap(
        QStringLiteral("export-mcap"),
        QStringLiteral("Writes the recording <file> as an MCAP file for Foxglove or PlotJuggler "
                       "(--export-mcap <file> <out.mcap>), without opening the window."),
        QStringLiteral("file"));
    parser.addOption(exportMcap);
    const QCommandLineOption mcapCompression(
        QStringLiteral("mcap-compression"),
        QStringLiteral("With --export-mcap: zstd (unless given) or none."),
        QStringLiteral("method"));
    parser.addOption(mcapCompression);

    // parse() only reports failure, whereas process() would print the message and end the program
    // itself.
    if (!parser.parse(arguments))
        return Refused(parser.errorText());
    // addHelpOption also defines --help-all, which the returned option does not cover, so it is
    // looked up by name. Help and version are answered before the combinations are checked:
    // "--version --wide" still gives the version.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
        return Answered(ConsoleCommandLine::Outcome::Help,
                        HelpWithUsageOf(parser, arguments.value(0, QStringLiteral("torvane"))));
    if (parser.isSet(version))
        return Answered(ConsoleCommandLine::Outcome::Version,
                        QStringLiteral("torvane %1\n%2")
                            .arg(QLatin1String(kVersion), QLatin1String(kVersionNotice)));
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(exportCsv) && parser.isSet(exportMcap))
        return Refused(QStringLiteral("--export-csv and --export-mcap go one at a time"));
    if (parser.isSet(wide) && !parser.isSet(exportCsv))
        return Refused(QStringLiteral("--wide is for --export-csv"));
    if (parser.isSet(mcapCompression) && !parser.isSet(exportMcap))
        return Refused(QStringLiteral("--mcap-compression is for --export-mcap"));
    // Both exports together were refused above, so at most one option gets past the first test,
    // and its pass always returns.
    for (const QCommandLineOption* option : {&exportCsv, &exportMcap}) {
        if (!parser.isSet(*option))
            continue;
        const QString name = QStringLiteral("--") + option->names().constFirst();
        if (parser.isSet(replay) || parser.isSet(speed))
            return Refused(QStringLiteral("%1 opens no window to replay in").arg(name));
        // The recording is the option's value and the output file the one positional argument:
        // "--export-csv run.rec out.csv" leaves just out.csv here. With a second one, the second
        // is named as unexpected.
        if (positional.size() != 1)
            return Refused(positional.isEmpty()
                               ? QStringLiteral("%1 needs the %2 file after the recording")
                                     .arg(name, option == &exportCsv ? QStringLiteral("CSV")
                                                                     : QStringLiteral("MCAP"))
                               : QStringLiteral("unexpected argument \"%1\"").arg(positional[1]));
        ConsoleCommandLine line =
            Answered(option == &exportCsv ? ConsoleCommandLine::Outcome::ExportCsv
                                          : ConsoleCommandLine::Outcome::ExportMcap,
                     {});
        line.recordingFile = parser.value(*option);
        line.outputFile = positional.constFirst();
        line.wideCsv = parser.isSet(wide);
        // When the option is absent, the field's default of true stands, which means zstd. The
        // names are matched with case, so "ZSTD" is refused.
        if (parser.isSet(mcapCompression)) {
            const QString method = parser.value(mcapCompression);
            if (method != QLatin1String("zstd") && method != QLatin1String("none"))
                return Refused(QStringLiteral("--mcap-compression takes zstd or none, not \"%1\"")
                                   .arg(method));
            line.mcapCompressed = method == QLatin1String("zstd");
        }
        return line;
    }
    // Only an export takes a positional argument, and exports have returned by now.
    if (!positional.isEmpty())
        return Refused(QStringLiteral("unexpected argument \"%1\"").arg(positional.constFirst()));
    ConsoleCommandLine line;
    if (parser.isSet(speed) && !parser.isSet(replay))
        return Refused(QStringLiteral("--speed is for --replay"));
    if (parser.isSet(replay)) {
        line.replayFile = parser.value(replay);
        // "--replay=" gives an empty name, which in the result would look the same as no replay at
        // all.
        if (line.replayFile.isEmpty())
            return Refused(QStringLiteral("--replay needs a recording file"));
    }
    // With "max" the factor stays at 1.0 and only the flag is set. An option given twice counts
    // with its last value.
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
