/*
 * Runs child programs for the end-to-end tests and asks the Linux kernel which UDP ports are
 * taken. ChildProcess wraps a QProcess whose output piles up in one string, and waiting for a
 * program means matching a pattern against that string. RobotProcess builds on this: it starts the
 * robot, waits for its start-up line and, over UDP, takes the port number from that line. The port
 * queries stand apart from both and work on a plain port number or process id.
 */
#include "e2e_support.h"

#include "test_support/event_wait.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace torvane::testing {

namespace {

constexpr const char* kTelemetryRate = "50"; // lines per second

// Columns of /proc/net/udp.
constexpr int kLocalAddressColumn = 1;
// Counted after splitting a row at runs of spaces, where pairs such as tx_queue:rx_queue stay one
// column. The title line has more words than a data row, so its words can't be counted instead.
constexpr int kInodeColumn = 9;
constexpr int kHexBase = 16;
const QString kAllInterfacesHex = QStringLiteral("00000000");

// The inodes of the sockets process `pid` has open.
std::set<QString> SocketInodes(qint64 pid) {
    std::set<QString> inodes;
    // A link target such as socket:[48213] yields 48213. It stays text because it is compared with
    // a text column of /proc/net/udp.
    static const QRegularExpression socketLink(QStringLiteral(R"(^socket:\[(\d+)\]$)"));
    // The process may end while it is looked at: errors end the listing, they never throw.
    std::error_code error;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (std::filesystem::directory_iterator entry(fds, error), end; !error && entry != end;
         entry.increment(error)) {
        // Kept apart from `error` so that a descriptor closed between listing and reading skips
        // that one entry and does not end the loop.
        std::error_code linkError;
        const std::filesystem::path target =
            std::filesystem::read_symlink(entry->path(), linkError);
        const QRegularExpressionMatch match =
            socketLink.match(QString::fromStdString(target.string()));
        if (!linkError && match.hasMatch())
            inodes.insert(match.captured(1));
    }
    return inodes;
}

} // namespace

ChildProcess::ChildProcess() {
    // Start-up lines and error messages land in one stream, so one pattern can find either.
    // QProcess applies the mode at the next start, hence the constructor.
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

ChildProcess::~ChildProcess() {
    if (Running())
        Stop();
}

void ChildProcess::Start(const QString& program, const QStringList& arguments,
                         const QString& workingDirectory, const QStringList& environment) {
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // Only the first '=' splits, so "ASAN_OPTIONS=a=1:b=2" sets ASAN_OPTIONS to "a=1:b=2". An
    // inherited variable of the same name is replaced.
    for (const QString& variable : environment)
        variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    process_.setProcessEnvironment(variables);
    if (!workingDirectory.isEmpty())
        process_.setWorkingDirectory(workingDirectory);
    process_.start(program, arguments);
    // A failed start is recorded but does not end the caller, which carries on with a process that
    // is not running.
    EXPECT_TRUE(process_.waitForStarted(static_cast<int>(kStartLimit.count())))
        << program.toStdString() << ": " << process_.errorString().toStdString();
}

bool ChildProcess::Running() const {
    return process_.state() != QProcess::NotRunning;
}

qint64 ChildProcess::Pid() const {
    // Qt gives 0 when no process is running, so the id has to be read while the program lives.
    return process_.processId();
}

QString ChildProcess::Output() {
    // readAll() empties QProcess's buffer, so the text is collected in output_. Later calls still
    // see the earlier lines.
    output_ += QString::fromLocal8Bit(process_.readAll());
    return output_;
}

QRegularExpressionMatch ChildProcess::WaitForOutput(const QRegularExpression& pattern,
                                                    std::chrono::milliseconds limit) {
    QRegularExpressionMatch match;
    WaitUntil(
        [&] {
            // The whole output so far is searched, so a line printed before this call is found
            // too. Matching comes before the Running() check, so a program that prints its line
            // and ends at once still matches.
            match = pattern.match(Output());
            return match.hasMatch() || !Running();
        },
        limit);
    return match;
}

int ChildProcess::Stop() {
    // A program that ended by itself gets no signal. Its stored exit code is reported, which lets
    // a test call Stop() just to learn how the program ended.
    if (!Running())
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    process_.terminate();
    // SIGTERM gets kStopLimit to work. After that SIGKILL, which a program cannot catch, ends it,
    // and the result is -1 whatever the exit status says.
    if (!process_.waitForFinished(static_cast<int>(kStopLimit.count()))) {
        process_.kill();
        process_.waitForFinished(static_cast<int>(kStopLimit.count()));
        Output();
        return -1;
    }
    Output();
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

void RobotProcess::StartOverUdp(quint16 consolePort, const QStringList& moreArguments) {
    const QRegularExpressionMatch startup = StartAndAwait(
        QStringList{QStringLiteral("--udp-port"), QStringLiteral("0"), QStringLiteral("--console"),
                    QStringLiteral("127.0.0.1:%1").arg(consolePort)} +
            moreArguments,
        QRegularExpression(QStringLiteral(R"(commands on UDP 127\.0\.0\.1:(\d+),)")));
    udpPort_ = static_cast<quint16>(startup.captured(1).toUInt());
}

void RobotProcess::StartOnPseudoTerminal(const QString& linkPath) {
    StartAndAwait({QStringLiteral("--no-udp"), QStringLiteral("--pty-link"), linkPath},
                  QRegularExpression(QStringLiteral(R"(pseudo-terminal \S+ \(link .+\))")));
}

QRegularExpressionMatch RobotProcess::StartAndAwait(QStringList arguments,
                                                    const QRegularExpression& startupLine) {
    // `arguments` is a copy, so the rate can be appended without touching the caller's list.
    arguments << QStringLiteral("--rate") << QString::fromLatin1(kTelemetryRate);
    Start(QStringLiteral(TORVANE_ROBOT_PROGRAM), arguments);
    QRegularExpressionMatch startup = WaitForOutput(startupLine);
    EXPECT_TRUE(startup.hasMatch()) << "torvane-robot did not start: " << Output().toStdString();
    return startup;
}

bool UdpPortFree(quint16 port) {
    // The probe gives the port back when it goes out of scope, so the answer holds only for the
    // moment of the call.
    QUdpSocket probe;
    return probe.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress);
}

std::set<quint16> UdpPortsOnAllInterfaces(qint64 pid) {
    // The table names no process, only socket inodes, so the process's own inodes pick out its
    // rows. If either source can't be read, the result is an empty set.
    const std::set<QString> inodes = SocketInodes(pid);
    std::set<quint16> ports;
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return ports;
    table.readLine(); // column titles
    while (!table.atEnd()) {
        const QStringList columns =
            QString::fromLatin1(table.readLine()).split(u' ', Qt::SkipEmptyParts);
        // The size test must come first: it keeps the index valid on a short row.
        if (columns.size() <= kInodeColumn || !inodes.contains(columns[kInodeColumn]))
            continue;
        // An entry such as 00000000:1F90 splits into the address and the port in hexadecimal, here
        // 8080.
        const QString address = columns[kLocalAddressColumn].section(u':', 0, 0);
        if (address == kAllInterfacesHex)
            ports.insert(static_cast<quint16>(
                columns[kLocalAddressColumn].section(u':', 1).toUInt(nullptr, kHexBase)));
    }
    return ports;
}

} // namespace torvane::testing
