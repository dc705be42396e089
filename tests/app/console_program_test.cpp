// The torvane program itself, started as a process: help and version need no display, a
// refused line ends with status 2, and Qt's own options are still taken.
#include "test_support/event_wait.h"
#include "test_support/program_run.h"
#include "test_support/row_name.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <string>

namespace torvane {
namespace {

using torvane::testing::PrintTo;

using torvane::testing::Finished;

// Runs the console with `platform` as its Qt platform plug-in; "none" names no plug-in at all,
// so a program that reached the window system would fail.
Finished RunConsole(const QStringList& arguments, const QString& platform) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    return torvane::testing::RunProgram(QStringLiteral(TORVANE_PROGRAM), arguments, environment);
}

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
    EXPECT_EQ(run.out.section(QLatin1Char('\n'), 0, 0), GetParam().firstLine);
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Options, ConsoleProgramAnswers,
    ::testing::Values(AnswerCase{"Version", {"--version"}, "torvane " TORVANE_PROJECT_VERSION},
                      AnswerCase{"Help", {"--help"}, "Usage: " TORVANE_PROGRAM " [options]"}),
    torvane::testing::RowName());

TEST(ConsoleProgram, QtsOwnOptionsAreTaken) {
    const Finished run = RunConsole(
        {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--version")},
        QStringLiteral("none"));
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("torvane " TORVANE_PROJECT_VERSION "\n")))
        << run.out.toStdString();
}

TEST(ConsoleProgram, AnUnknownOptionIsRefusedWithStatus2) {
    const Finished run = RunConsole({QStringLiteral("--bogus")}, QStringLiteral("offscreen"));
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    // Qt may warn first, about the environment.
    EXPECT_TRUE(run.err.endsWith(
        QStringLiteral("torvane: Unknown option 'bogus'.\nTry 'torvane --help'.\n")))
        << run.err.toStdString();
}

} // namespace
} // namespace torvane
