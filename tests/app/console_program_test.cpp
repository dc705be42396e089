// The torvane program itself, started as a process: help, version and the exports need no
// display, a refused line ends with status 2, a recording that cannot be read with status 1
// and no output file, an output that is the recording itself is refused, and Qt's own options
// are still taken.
#include "test_support/event_wait.h"
#include "test_support/program_run.h"
#include "test_support/row_name.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace torvane {
namespace console_program_test {

using torvane::testing::PrintTo;

using torvane::testing::Finished;

// Runs the console with `platform` as its Qt platform plug-in; "none" names no plug-in at all,
// so a program that reached the window system would fail.
Finished RunConsole(const QStringList& arguments, const QString& platform) {
    // The child gets a copy of the test's environment, so the removals touch only the started
    // program. Both display variables go, since an inherited one would let a desktop run pass
    // where a machine without a display fails.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    return torvane::testing::RunProgram(QStringLiteral(TORVANE_PROGRAM), arguments, environment);
}

// One row of the table: the arguments to start with and the first line expected on standard
// output.
struct AnswerCase {
    std::string name;
    QStringList arguments;
    QString firstLine;
};

class ConsoleProgramAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ConsoleProgramAnswers, WithoutADisplay) {
    const Finished run = RunConsole(GetParam().arguments, QStringLiteral("none"));
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0);
    // section with 0, 0 takes the text before the first newline, so the help's list of options can
    // change without breaking its row.
    EXPECT_EQ(run.out.section(QLatin1Char('\n'), 0, 0), GetParam().firstLine);
    // Even a mere warning on standard error fails the row.
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

// TORVANE_PROJECT_VERSION and TORVANE_PROGRAM must be string literals, as they are joined to their
// neighbours at compile time. The help row expects the usage line to repeat the path the program
// was started by.
INSTANTIATE_TEST_SUITE_P(
    Options, ConsoleProgramAnswers,
    ::testing::Values(AnswerCase{"Version", {"--version"}, "torvane " TORVANE_PROJECT_VERSION},
                      AnswerCase{"Help", {"--help"}, "Usage: " TORVANE_PROGRAM " [options]"}),
    torvane::testing::RowName());

TEST(ConsoleProgram, QtsOwnOptionsAreTaken) {
    // The environment asks for "none" and the command line for "offscreen"; Qt lets the command
    // line win. A program that took -platform for an option of its own would refuse it, as it does
    // --bogus below.
    const Finished run = RunConsole(
        {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--version")},
        QStringLiteral("none"));
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The newline in the prefix closes the version: were it 1.2, an answer of 1.20 would not
    // match.
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("torvane " TORVANE_PROJECT_VERSION "\n")))
        << run.out.toStdString();
}

TEST(ConsoleProgram, AnUnknownOptionIsRefusedWithStatus2) {
    // The offscreen plug-in needs no display, so a failure to start Qt cannot be mistaken for the
    // refusal.
    const Finished run = RunConsole({QStringLiteral("--bogus")}, QStringLiteral("offscreen"));
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 2);
    // The refusal goes to standard error only; a script that reads standard output gets nothing.
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    // Qt may warn first, about the environment.
    EXPECT_TRUE(run.err.endsWith(
        QStringLiteral("torvane: Unknown option 'bogus'.\nTry 'torvane --help'.\n")))
        << run.err.toStdString();
}

// ASSERT_* returns from the function it stands in, which must therefore be void. On failure the
// test is marked as failed, but its body runs on. The file is closed when the function returns, so
// the console started afterwards finds the whole content on disk.
void WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    // A file that is missing or cannot be opened reads as empty, like an empty one. The
    // comparisons with expected text still fail in that case, as none of them expects empty
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ConsoleProgram, ExportsTheFramesOfARecordingWithoutADisplay) {
    const QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("run.trec"));
    const QString csv = dir.filePath(QStringLiteral("run.csv"));
    // The stamps count microseconds from the start: 250000 becomes 0.250000 in the CSV. The
    // doubled backslashes put the characters \r\n into the recording as text, and only the last \n
    // ends the line.
    WriteFile(recording, "torvane-recording 1 start=2026-12-16T09:40:00.000000Z\n"
                         "250000 rx udp 127.0.0.1:4210 V00000C6E\n"
                         "500000 tx udp S00FF0000S01FF0000\n"
                         "1000000 rx serial M000005DC\\r\\n\n");
    const Finished run =
        RunConsole({QStringLiteral("--export-csv"), recording, csv}, QStringLiteral("none"));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    // The digits after the channel letter are hexadecimal: C6E is 3182 and 5DC is 1500. The tx
    // line gives no row. Name and unit stay empty because no channels.ini is expected in the
    // working folder; with one there, the next test gets Battery for the same V line.
    EXPECT_EQ(ReadFile(csv), "time,link,channel,value,marker,name,unit,shown\n"
                             "0.250000,udp,V,3182,0,,,3182\n"
                             "1.000000,serial,M,1500,0,,,1500\n");
}

// As the wide CSV does, the long one takes names, units and scales from channels.ini in the
// working folder, with the console's own defaults for what it does not mention.
TEST(ConsoleProgram, TheLongCsvTakesNamesUnitsAndScalesFromTheChannelMap) {
    const QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("run.trec"));
    const QString csv = dir.filePath(QStringLiteral("run.csv"));
    // The serial entry carries two values, M and G, under one stamp, and each must get a row of
    // its own.
    WriteFile(recording, "torvane-recording 1 start=2026-12-16T09:40:00.000000Z\n"
                         "250000 rx udp 127.0.0.1:4210 V00000C6E\n"
                         "250000 rx serial M000005DC\\r\\nG00000007\\r\\n\n");
    // The relative path puts the map in the working folder and not beside the recording. It
    // describes M alone, so that V and G show what happens to channels it leaves out.
    WriteFile(QStringLiteral("channels.ini"), "[M]\nunit=rpm\nscale=2\n");
    const Finished run =
        RunConsole({QStringLiteral("--export-csv"), recording, csv}, QStringLiteral("none"));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<QByteArray> lines = ReadFile(csv).split('\n');
    // The header, three rows and the empty piece that split leaves after the last newline make
    // five. This has to be an ASSERT, as the lines are indexed below.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "time,link,channel,value,marker,name,unit,shown");
    // Only the leading digits of the shown battery value are fixed; further decimals may follow.
    EXPECT_TRUE(lines[1].startsWith("0.250000,udp,V,3182,0,Battery,V,12.41"))
        << lines[1].toStdString();
    // The value column keeps the raw 1500, and the shown one applies the map's scale: 1500 * 2 =
    // 3000. The name Motor 0 is the console's default, as the map gives only unit and scale.
    EXPECT_EQ(lines[2], "0.250000,serial,M,1500,0,Motor 0,rpm,3000");
    // G has neither an entry in the map nor a default name, so its shown value equals the raw one.
    EXPECT_EQ(lines[3], "0.250000,serial,G,7,0,,,7");
}

TEST(ConsoleProgram, ARecordingThatCannotBeReadIsReportedWithStatus1AndNoCsv) {
    const QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("bad.trec"));
    const QString csv = dir.filePath(QStringLiteral("bad.csv"));
    WriteFile(recording, "torvane-recording 1 start=2026-12-16T09:40:00.000000Z\n"
                         "0 rx serial M000005DC\n"
                         "soon rx serial M000005DC\n");
    const Finished bad =
        RunConsole({QStringLiteral("--export-csv"), recording, csv}, QStringLiteral("none"));
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.startsWith(QStringLiteral("torvane: ") + recording + ": line 3: "))
        << bad.err.toStdString();
    EXPECT_FALSE(QFile::exists(csv));

    // The same CSV path serves again: the first run left nothing there, so a file found afterwards
    // could only come from this one.
    const Finished missing =
        RunConsole({QStringLiteral("--export-csv"), dir.filePath(QStringLiteral("gone.trec")), csv},
                   QStringLiteral("none"));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("gone.trec"))) << missing.err.toStdString();
    EXPECT_FALSE(QFile::exists(csv));
}

TEST(ConsoleProgram, ExportsTheWideCsvOfARecording) {
    const QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("run.trec"));
    const QString csv = dir.filePath(QStringLiteral("run.csv"));
    // The first two entries share a stamp and must fall into one row.
    WriteFile(recording, "torvane-recording 1 start=2026-12-16T09:40:00.000000Z\n"
                         "250000 rx udp 127.0.0.1:4210 V00000C6E\n"
                         "250000 rx serial M000005DC\\r\\n\n"
                         "1000000 rx serial M000005DD\\r\\n\n");
    const Finished run =
        RunConsole({QStringLiteral("--export-csv"), recording, csv, QStringLiteral("--wide")},
                   QStringLiteral("none"));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // At 1.000000 only M arrived (5DD is 1501), so the udp/V cell is empty and does not repeat the
    // earlier 3182. The columns do not follow the order of arrival: V comes first in the
    // recording, yet serial/M leads.
    EXPECT_EQ(ReadFile(csv), "time,serial/M,udp/V\n"
                             "0.250000,1500,3182\n"
                             "1.000000,1501,\n");
}

// channels.ini in the working folder, as beside config.ini, names, scales and gives units to the
// wide CSV's columns; the console's own names stand for the channels it does not mention.
TEST(ConsoleProgram, TheWideCsvTakesNamesUnitsAndScalesFromTheChannelMap) {
    const QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("run.trec"));
    const QString csv = dir.filePath(QStringLiteral("run.csv"));
    WriteFile(recording, "torvane-recording 1 start=2026-12-16T09:40:00.000000Z\n"
                         "250000 rx udp 127.0.0.1:4210 V00000C6E\n"
                         "250000 rx serial M000005DC\\r\\n\n");
    WriteFile(QStringLiteral("channels.ini"), "[M]\nunit=rpm\nscale=2\n");
    const Finished run =
        RunConsole({QStringLiteral("--export-csv"), recording, csv, QStringLiteral("--wide")},
                   QStringLiteral("none"));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<QByteArray> lines = ReadFile(csv).split('\n');
    ASSERT_GE(lines.size(), 2);
    // A heading is link/channel, then the name, then the unit in brackets. For M the unit comes
    // from the map and the name from the defaults.
    EXPECT_EQ(lines[0], "time,serial/M Motor 0 [rpm],udp/V Battery [V]");
    // The wide form writes scaled values, 1500 * 2 = 3000, where the long one gives raw and shown
    // side by side.
    EXPECT_TRUE(lines[1].startsWith("0.250000,3000,")) << lines[1].toStdString();
}

// Each export form, given an output that is the recording under another spelling.
struct OverwriteCase {
    std::string name;
    QStringList options; // before the two files
    QStringList after;   // after them
};

class ConsoleProgramOverwrite : public ::testing::TestWithParam<OverwriteCase> {};

// Regression: `--export-csv run.trec run.trec` replaced the recording with its CSV.
TEST_P(ConsoleProgramOverwrite, RefusesToWriteOverTheRecording) {
    const QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("run.trec"));
    const QByteArray content = "torvane-recording 1 start=2026-12-16T09:40:00.000000Z\n"
                               "250000 rx udp 127.0.0.1:4210 V00000C6E\n";
    WriteFile(recording, content);
    // The two paths differ as text but lead to one file, so comparing the strings as given would
    // not notice. The folder sub has to exist for the path to resolve.
    const QString sameFile = dir.filePath(QStringLiteral("sub/../run.trec"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const Finished run =
        RunConsole(GetParam().options + QStringList{recording, sameFile} + GetParam().after,
                   QStringLiteral("none"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("will not write over the recording")))
        << run.err.toStdString();
    EXPECT_EQ(ReadFile(recording), content);
    // QDir::Files leaves out the folder sub, so the list must hold the recording alone, with no
    // half-written output beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("run.trec")});
}

INSTANTIATE_TEST_SUITE_P(Exports, ConsoleProgramOverwrite,
                         ::testing::Values(OverwriteCase{"LongCsv", {"--export-csv"}, {}},
                                           OverwriteCase{"WideCsv", {"--export-csv"}, {"--wide"}},
                                           OverwriteCase{"Mcap", {"--export-mcap"}, {}}),
                         torvane::testing::RowName());

// Takes the same kind of row as the overwrite test, since only the options around the two files
// matter here.
class ConsoleProgramFailedExport : public ::testing::TestWithParam<OverwriteCase> {};

// A wrong line late in the recording: the export stops and leaves neither the output nor a
// temporary file.
TEST_P(ConsoleProgramFailedExport, LeavesNoFile) {
    const QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("bad.trec"));
    QByteArray content = "torvane-recording 1 start=2026-12-16T09:40:00.000000Z\n";
    // Two thousand good entries, one millisecond apart, come before the wrong one, so the export
    // has plenty to work on before it fails.
    for (int i = 0; i < 2000; ++i)
        content += QByteArray::number(i * 1000) + " rx udp 127.0.0.1:4210 V00000C6E\n";
    WriteFile(recording, content + "soon rx serial M000005DC\n");
    const Finished run = RunConsole(
        GetParam().options + QStringList{recording, dir.filePath(QStringLiteral("out"))} +
            GetParam().after,
        QStringLiteral("none"));
    EXPECT_EQ(run.exitCode, 1);
    // One header line and 2000 entries put the wrong line at 2002.
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("torvane: ") + recording + ": line 2002: "))
        << run.err.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("bad.trec")});
}

// The MCAP export runs twice, with its default compression and with none, as both must clean up
// after a failure.
INSTANTIATE_TEST_SUITE_P(Exports, ConsoleProgramFailedExport,
                         ::testing::Values(OverwriteCase{"LongCsv", {"--export-csv"}, {}},
                                           OverwriteCase{"WideCsv", {"--export-csv"}, {"--wide"}},
                                           OverwriteCase{"Mcap", {"--export-mcap"}, {}},
                                           OverwriteCase{"McapPlain",
                                                         {"--export-mcap"},
                                                         {"--mcap-compression", "none"}}),
                         torvane::testing::RowName());

} // namespace console_program_test
} // namespace torvane
