// The console's command line: the window opens only when nothing is asked of it, help and
// version answer, everything else is refused.
#include "app/console_options.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <string>

namespace torvane {
namespace console_options_test {

using torvane::testing::PrintTo;
using Outcome = ConsoleCommandLine::Outcome;

// One line and the answer expected of it.
struct CommandLineCase {
    std::string name;
    QStringList arguments; // after the program name
    Outcome outcome;
    // An empty start matches any text, so a row that leaves it empty checks the outcome alone.
    QString textStart; // how the help, the version or the refusal begins
};

// Each table has a fixture of its own because a parameterised suite takes a single parameter type.
class ConsoleCommandLineTable : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(ConsoleCommandLineTable, Reads) {
    // The parser is given the whole argument list, so the program name goes in front of the row's
    // arguments.
    const CommandLineCase& c = GetParam();
    const ConsoleCommandLine got =
        ParseConsoleCommandLine(QStringList{QStringLiteral("torvane")} + c.arguments);
    EXPECT_EQ(got.outcome, c.outcome);
    // The parsed text is printed when the check fails, since a failed startsWith by itself would
    // only say false.
    EXPECT_TRUE(got.text.startsWith(c.textStart)) << got.text.toStdString();
}

// Only the beginnings are compared, so the rest of the help and version texts can change without
// touching this table.
const QString kHelpStart = QStringLiteral("Usage: torvane [options]\n");
// The version comes from a macro joined to the literals around it, so the expected line follows
// the project's version by itself.
const QString kVersionStart = QStringLiteral("torvane " TORVANE_PROJECT_VERSION "\n");

// Two rows settle precedence. Help wins even when --version stands first, so the order on the line
// does not decide, and an unknown option is refused even beside --version, which would have been
// answered alone.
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

// Replaying and exporting: what the line asks for, or why it is refused.
struct RecordingLineCase {
    // The fields from the speed on have defaults, so an accepted row can stop after the last value
    // that matters to it; a refused row has to spell them out to reach the error.
    std::string name;
    QStringList arguments; // after the program name
    Outcome outcome;
    // Empty on refused lines, even where the line names a file: "--replay run.trec --speed 0" must
    // leave no replay file behind.
    QString replayFile;
    double replaySpeed = 1.0;
    // Set by "--speed max", which leaves the factor at 1.0 instead of giving it some large number.
    bool asFastAsPossible = false;
    QString recordingFile{};
    QString outputFile{};
    // Left empty on accepted rows, where it matches whatever the text is.
    QString errorStart{};
};

class RecordingCommandLineTable : public ::testing::TestWithParam<RecordingLineCase> {};

// All fields are compared on refused lines too, so a refusal must also leave the files empty, the
// factor at 1.0 and the flag off.
TEST_P(RecordingCommandLineTable, Reads) {
    const RecordingLineCase& c = GetParam();
    const ConsoleCommandLine got =
        ParseConsoleCommandLine(QStringList{QStringLiteral("torvane")} + c.arguments);
    // A wrong outcome ends the row here, with the parser's text, as the fields below would only
    // add mismatches that follow from it.
    ASSERT_EQ(got.outcome, c.outcome) << got.text.toStdString();
    EXPECT_EQ(got.replayFile, c.replayFile);
    // Exact comparison is sound for these factors, since 1.0 and 2.5 have exact binary forms.
    EXPECT_EQ(got.replaySpeed, c.replaySpeed);
    EXPECT_EQ(got.replayAsFastAsPossible, c.asFastAsPossible);
    EXPECT_EQ(got.recordingFile, c.recordingFile);
    EXPECT_EQ(got.outputFile, c.outputFile);
    EXPECT_TRUE(got.text.startsWith(c.errorStart)) << got.text.toStdString();
}

// The row for max also covers the "--option=value" form and a speed given before the replay it
// belongs to. For an export the recording is the option's value and the CSV file a plain argument
// after it: with none the line is refused as incomplete, and with two the second, "b.csv", is the
// one named as unexpected.
INSTANTIATE_TEST_SUITE_P(
    Lines, RecordingCommandLineTable,
    ::testing::Values(
        RecordingLineCase{"ReplayAsRecorded", {"--replay", "run.trec"}, Outcome::Run, "run.trec"},
        RecordingLineCase{"ReplayAtAFactor",
                          {"--replay", "run.trec", "--speed", "2.5"},
                          Outcome::Run,
                          "run.trec",
                          2.5},
        RecordingLineCase{"ReplayAtMax",
                          {"--speed=max", "--replay=run.trec"},
                          Outcome::Run,
                          "run.trec",
                          1.0,
                          true},
        RecordingLineCase{"SpeedZero",
                          {"--replay", "run.trec", "--speed", "0"},
                          Outcome::Error,
                          {},
                          1.0,
                          false,
                          {},
                          {},
                          "--speed takes a positive number or max, not \"0\""},
        RecordingLineCase{"SpeedNegative",
                          {"--replay", "run.trec", "--speed", "-2"},
                          Outcome::Error,
                          {},
                          1.0,
                          false,
                          {},
                          {},
                          "--speed takes"},
        RecordingLineCase{"SpeedNotANumber",
                          {"--replay", "run.trec", "--speed", "fast"},
                          Outcome::Error,
                          {},
                          1.0,
                          false,
                          {},
                          {},
                          "--speed takes"},
        RecordingLineCase{"SpeedWithoutReplay",
                          {"--speed", "2"},
                          Outcome::Error,
                          {},
                          1.0,
                          false,
                          {},
                          {},
                          "--speed is for --replay"},
        RecordingLineCase{"ReplayWithoutFile",
                          {"--replay"},
                          Outcome::Error,
                          {},
                          1.0,
                          false,
                          {},
                          {},
                          "Missing value after '--replay'"},
        RecordingLineCase{"Export",
                          {"--export-csv", "run.trec", "out.csv"},
                          Outcome::ExportCsv,
                          {},
                          1.0,
                          false,
                          "run.trec",
                          "out.csv"},
        RecordingLineCase{"ExportWithoutCsv",
                          {"--export-csv", "run.trec"},
                          Outcome::Error,
                          {},
                          1.0,
                          false,
                          {},
                          {},
                          "--export-csv needs the CSV file"},
        RecordingLineCase{"ExportWithTwoCsvs",
                          {"--export-csv", "run.trec", "a.csv", "b.csv"},
                          Outcome::Error,
                          {},
                          1.0,
                          false,
                          {},
                          {},
                          "unexpected argument \"b.csv\""},
        RecordingLineCase{"ExportAndReplay",
                          {"--export-csv", "run.trec", "a.csv", "--replay", "run.trec"},
                          Outcome::Error,
                          {},
                          1.0,
                          false,
                          {},
                          {},
                          "--export-csv opens no window"}),
    torvane::testing::RowName());

// The export forms: which export, which file, and its choices, or why the line is refused.
struct ExportLineCase {
    // The row's name in the test's output, made by RowName.
    std::string name;
    QStringList arguments; // after the program name
    Outcome outcome;
    // Off unless the line says --wide, so the row for the long CSV can leave it out.
    bool wideCsv = false;
    // On unless the line says "none". The row that asks for zstd therefore expects just what the
    // row without the option does, and the CSV rows expect the default as well.
    bool mcapCompressed = true;
    // Comes last, so refused rows repeat the two defaults before it; those two are not compared
    // for them.
    QString errorStart{};
};

class ExportCommandLineTable : public ::testing::TestWithParam<ExportLineCase> {};

// Unlike the replay table, this one checks only the outcome and the message of a refused line.
TEST_P(ExportCommandLineTable, Reads) {
    const ExportLineCase& c = GetParam();
    const ConsoleCommandLine got =
        ParseConsoleCommandLine(QStringList{QStringLiteral("torvane")} + c.arguments);
    ASSERT_EQ(got.outcome, c.outcome) << got.text.toStdString();
    EXPECT_TRUE(got.text.startsWith(c.errorStart)) << got.text.toStdString();
    // What the parser leaves in the other fields after a refusal is not asked here. The checks
    // below hold for accepted exports only.
    if (c.outcome == Outcome::Error)
        return;
    // Every accepted row exports "run.trec" to "out", so both names are fixed here and not carried
    // by the rows. A new accepted row must use the same two names.
    EXPECT_EQ(got.recordingFile, QStringLiteral("run.trec"));
    EXPECT_EQ(got.outputFile, QStringLiteral("out"));
    // Both choices are checked for either kind of export, so a CSV line must also leave the MCAP
    // choice at its default, and the other way round.
    EXPECT_EQ(got.wideCsv, c.wideCsv);
    EXPECT_EQ(got.mcapCompressed, c.mcapCompressed);
}

// An option that belongs to the other export is refused, not ignored: --wide with MCAP,
// --mcap-compression with CSV. So are both exports on one line, and an export beside a replay. An
// unknown method such as lz4 is refused with its name quoted in the message.
INSTANTIATE_TEST_SUITE_P(
    Lines, ExportCommandLineTable,
    ::testing::Values(
        ExportLineCase{"LongCsv", {"--export-csv", "run.trec", "out"}, Outcome::ExportCsv},
        ExportLineCase{
            "WideCsv", {"--export-csv", "run.trec", "out", "--wide"}, Outcome::ExportCsv, true},
        ExportLineCase{"Mcap", {"--export-mcap", "run.trec", "out"}, Outcome::ExportMcap},
        ExportLineCase{"McapZstd",
                       {"--export-mcap", "run.trec", "out", "--mcap-compression", "zstd"},
                       Outcome::ExportMcap},
        ExportLineCase{"McapPlain",
                       {"--export-mcap", "run.trec", "out", "--mcap-compression", "none"},
                       Outcome::ExportMcap,
                       false,
                       false},
        ExportLineCase{"McapUnknownCompression",
                       {"--export-mcap", "run.trec", "out", "--mcap-compression", "lz4"},
                       Outcome::Error,
                       false,
                       true,
                       "--mcap-compression takes zstd or none, not \"lz4\""},
        ExportLineCase{"McapWithoutOutput",
                       {"--export-mcap", "run.trec"},
                       Outcome::Error,
                       false,
                       true,
                       "--export-mcap needs the MCAP file after the recording"},
        ExportLineCase{"McapAndReplay",
                       {"--export-mcap", "run.trec", "out", "--replay", "r"},
                       Outcome::Error,
                       false,
                       true,
                       "--export-mcap opens no window"},
        ExportLineCase{"BothExports",
                       {"--export-mcap", "run.trec", "out", "--export-csv", "run.trec"},
                       Outcome::Error,
                       false,
                       true,
                       "--export-csv and --export-mcap go one"},
        ExportLineCase{"WideWithoutCsv",
                       {"--export-mcap", "run.trec", "out", "--wide"},
                       Outcome::Error,
                       false,
                       true,
                       "--wide is for --export-csv"},
        ExportLineCase{"CompressionWithoutMcap",
                       {"--export-csv", "run.trec", "out", "--mcap-compression", "none"},
                       Outcome::Error,
                       false,
                       true,
                       "--mcap-compression is for --export-mcap"}),
    torvane::testing::RowName());

// Looks for the parts anywhere in the help, so its wording and order stay free. A new option is
// covered only once it is added to this list.
TEST(ConsoleCommandLine, HelpNamesTheOptionsAndTheSettingsFile) {
    const ConsoleCommandLine help =
        ParseConsoleCommandLine({QStringLiteral("torvane"), QStringLiteral("--help")});
    // The options that take a value are listed with their placeholder, so the help must also show
    // that a value follows. The part that is absent is printed on failure, and the loop goes on to
    // the others.
    for (const char* part :
         {"--help", "--version", "config.ini", "--replay <file>", "--speed <factor>",
          "--export-csv <file>", "--wide", "--export-mcap <file>", "--mcap-compression <method>"})
        EXPECT_TRUE(help.text.contains(QLatin1String(part))) << part;
}

// The version text has to hold more than its first line, which is all the table above checks.
TEST(ConsoleCommandLine, VersionGivesTheLicence) {
    const ConsoleCommandLine version =
        ParseConsoleCommandLine({QStringLiteral("torvane"), QStringLiteral("--version")});
    EXPECT_TRUE(version.text.contains(QStringLiteral("GPL-3.0-or-later")));
    // The match ends right after the sign, so the test does not depend on what follows it.
    EXPECT_TRUE(version.text.contains(QStringLiteral("Copyright (C) ")));
}

} // namespace console_options_test
} // namespace torvane
