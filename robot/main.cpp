// torvane-robot: a simulated robot to run beside the console without hardware.
#include "platform/quit_signals.h"
#include "robot/options.h"
#include "robot/robot_node.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>

using namespace torvane::robot;
using torvane::QuitSignals;

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;

QString SignalName(int signalNumber) {
    switch (signalNumber) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    // Any other number is still reported, for example 1 as "signal 1".
    default:
        return QStringLiteral("signal %1").arg(signalNumber);
    }
}

// Call it only after Start has succeeded: the node then knows the port really bound, which differs
// from the option when that was 0, and the path of the opened pseudo-terminal.
void PrintStartup(QTextStream& out, const RobotOptions& options, const RobotNode& node) {
    if (options.udp)
        out << "torvane-robot: commands on UDP " << options.bindAddress.toString() << ':'
            << node.UdpPort() << ", telemetry to " << EndpointText(node.TelemetryTarget()) << " at "
            << options.rate << " lines/s" << Qt::endl;
    if (options.pty) {
        out << "torvane-robot: pseudo-terminal " << node.PtyPath();
        if (!options.ptyLink.isEmpty())
            out << " (link " << options.ptyLink << ')';
        out << Qt::endl;
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("torvane-robot"));
    // Declared before quitSignals and node, whose handlers keep a reference to out: locals are
    // destroyed in reverse order, so the stream outlives both.
    QTextStream out(stdout);
    QTextStream err(stderr);

    const ParsedOptions parsed = ParseRobotOptions(QCoreApplication::arguments());
    if (parsed.outcome == ParsedOptions::Outcome::Help ||
        parsed.outcome == ParsedOptions::Outcome::Version) {
        // Requested text goes to standard output with status 0, whereas a bad command line goes to
        // standard error with status 2.
        out << parsed.text << Qt::flush;
        return 0;
    }
    if (parsed.outcome == ParsedOptions::Outcome::Error) {
        err << "torvane-robot: " << parsed.text << "\nTry 'torvane-robot --help'." << Qt::endl;
        return kExitUsage;
    }

    QuitSignals quitSignals;
    if (const QString error = quitSignals.Install(); !error.isEmpty()) {
        err << "torvane-robot: " << error << Qt::endl;
        return kExitFailure;
    }
    QObject::connect(&quitSignals, &QuitSignals::Received, &app, [&out](int signalNumber) {
        out << "torvane-robot: stopping on " << SignalName(signalNumber) << Qt::endl;
        // Only ends the event loop, so exec returns and main finishes normally, running the
        // destructors of node and the other locals.
        QCoreApplication::quit();
    });

    RobotNode node(parsed.options);
    // Connected before Start so that no line emitted from then on is missed. Quiet leaves out this
    // connection alone: the startup and stopping lines are still printed.
    if (!parsed.options.quiet)
        QObject::connect(&node, &RobotNode::LogLine, &app,
                         [&out](const QString& line) { out << line << Qt::endl; });
    if (const QString error = node.Start(); !error.isEmpty()) {
        err << "torvane-robot: " << error << Qt::endl;
        return kExitFailure;
    }
    PrintStartup(out, parsed.options, node);
    return QCoreApplication::exec();
}
