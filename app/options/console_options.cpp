#include "app/console_options.h"

#include "version/version.h"

#include <QCommandLineParser>

namespace torvane {

namespace {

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

    if (!parser.parse(arguments))
        return {ConsoleCommandLine::Outcome::Error, parser.errorText()};
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
        return {ConsoleCommandLine::Outcome::Help,
                HelpWithUsageOf(parser, arguments.value(0, QStringLiteral("torvane")))};
    if (parser.isSet(version))
        return {ConsoleCommandLine::Outcome::Version,
                QStringLiteral("torvane %1\n%2")
                    .arg(QLatin1String(kVersion), QLatin1String(kVersionNotice))};
    if (!parser.positionalArguments().isEmpty())
        return {ConsoleCommandLine::Outcome::Error,
                QStringLiteral("unexpected argument \"%1\"")
                    .arg(parser.positionalArguments().constFirst())};
    return {};
}

} // namespace torvane
