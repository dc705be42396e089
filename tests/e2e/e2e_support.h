// Programs the end-to-end tests run beside the console: a guard that stops a child process
// whatever the test's outcome, the simulated robot started on ports the system picks, and
// what the system says about UDP ports.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <chrono>
#include <set>

namespace torvane::testing {

using namespace std::chrono_literals;

// Generous limits: they only bound a failing test, a passing one never waits them out.
constexpr std::chrono::milliseconds kStartLimit = 10s; // a program starts, first values show
constexpr std::chrono::milliseconds kStopLimit = 10s;  // a program ends after SIGTERM

// A program run by a test. The guard stops it with SIGTERM, or kills it, when it goes away.
class ChildProcess {
public:
    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` in `workingDirectory` with `environment` added to this process's
    // environment; fails the test when it does not start.
    void Start(const QString& program, const QStringList& arguments,
               const QString& workingDirectory = {}, const QStringList& environment = {});
    bool Running() const;
    qint64 Pid() const;

    // Everything the program wrote to standard output and standard error so far.
    QString Output();

    // Runs the event loop until the output holds a match of `pattern`, the program ends, or
    // `limit` runs out; returns the match, which has no captures when none was found.
    QRegularExpressionMatch WaitForOutput(const QRegularExpression& pattern,
                                          std::chrono::milliseconds limit = kStartLimit);

    // Sends SIGTERM and waits for the end. The exit code, or -1 when the program crashed or
    // had to be killed.
    int Stop();

private:
    QProcess process_;
    QString output_;
};

// torvane-robot with a telemetry rate that keeps the tests short.
class RobotProcess : public ChildProcess {
public:
    // Takes commands on a UDP port of loopback the system picks; sends telemetry to
    // 127.0.0.1:`consolePort` until a command arrives.
    void StartOverUdp(quint16 consolePort, const QStringList& moreArguments = {});
    // Speaks only on a pseudo-terminal, reachable through a symbolic link at `linkPath`.
    void StartOnPseudoTerminal(const QString& linkPath);

    // The robot's command port, as its start-up line gives it; 0 before StartOverUdp.
    quint16 UdpPort() const { return udpPort_; }

private:
    // Starts the robot and waits for the start-up line `startupLine` matches; its match.
    QRegularExpressionMatch StartAndAwait(QStringList arguments,
                                          const QRegularExpression& startupLine);

    quint16 udpPort_ = 0;
};

// Whether `port` can be bound on every IPv4 interface now without sharing it.
bool UdpPortFree(quint16 port);

// The UDP ports that process `pid` holds on every IPv4 interface (address 0.0.0.0), as the
// kernel lists its sockets.
std::set<quint16> UdpPortsOnAllInterfaces(qint64 pid);

} // namespace torvane::testing
