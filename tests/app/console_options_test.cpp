// The console's command line: the window opens only when nothing is asked of it, help and
// version answer, everything else is refused.
#include "app/console_options.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <string>

namespace torvane {
namespace {

using torvane::testing::PrintTo;
using Outcome = ConsoleCommandLine::Outcome;

struct CommandLineCase {
    std::string name;
    QStringList arguments; // after the program name
    Outcome outcome;
    QString textStart; // how the help, the version or the refusal begins
};

class ConsoleCommandLineTable : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(ConsoleCommandLineTable, Reads) {
    const CommandLineCase& c = GetParam();
    const ConsoleCommandLine got =
        ParseConsoleCommandLine(QStringList{QStringLiteral("torvane")} + c.arguments);
    EXPECT_EQ(got.outcome, c.outcome);
    EXPECT_TRUE(got.text.startsWith(c.textStart)) << got.text.toStdString();
}

const QString kHelpStart = QStringLiteral("Usage: torvane [options]\n");
const QString kVersionStart = QStringLiteral("torvane " TORVANE_PROJECT_VERSION "\n");

INSTANTIATE_TEST_SUITE_P(
    Lines, ConsoleCommandLineTable,
    ::testing::Values(
        CommandLineCase{"Nothing", {}, Outcome::Run, {}},
        CommandLineCase{"Help", {"--help"}, Outcome::Help, kHelpStart},
        CommandLineCase{"ShortHelp", {"-h"}, Outcome::Help, kHelpStart},
        CommandLineCase{"Version", {"--version"}, Outcome::Version, kVersionStart},
        CommandLineCase{"ShortVersion", {"-v"}, Outcome::Version, kVersionStart},
        CommandLineCase{"HelpWinsOverVersion", {"--version", "--help"}, Outcome::Help, kHelpStart},
        CommandLineCase{"UnknownOption", {"--bogus"}, Outcome::Error, "Unknown option 'bogus'"},
        CommandLineCase{"UnknownBesideVersion",
                        {"--version", "--bogus"},
                        Outcome::Error,
                        "Unknown option 'bogus'"},
        CommandLineCase{
            "Positional", {"config.ini"}, Outcome::Error, "unexpected argument \"config.ini\""},
        // Only QApplication knows its own options; the program asks again once they are out.
        CommandLineCase{"QtOptionBeforeQtTookIt", {"-style", "fusion"}, Outcome::Error, {}}),
    torvane::testing::RowName());

TEST(ConsoleCommandLine, HelpNamesBothOptionsAndTheSettingsFile) {
    const ConsoleCommandLine help =
        ParseConsoleCommandLine({QStringLiteral("torvane"), QStringLiteral("--help")});
    for (const char* part : {"--help", "--version", "config.ini"})
        EXPECT_TRUE(help.text.contains(QLatin1String(part))) << part;
}

TEST(ConsoleCommandLine, VersionGivesTheLicence) {
    const ConsoleCommandLine version =
        ParseConsoleCommandLine({QStringLiteral("torvane"), QStringLiteral("--version")});
    EXPECT_TRUE(version.text.contains(QStringLiteral("GPL-3.0-or-later")));
    EXPECT_TRUE(version.text.contains(QStringLiteral("Copyright (C) ")));
}

} // namespace
} // namespace torvane
