/*
 * Turns the command line into RobotOptions or into a text for the caller to print. Parsing runs in
 * stages: syntax, then help and version, then each value, then the rules that tie options
 * together. The first problem found ends it, so one message is reported at a time. Options are
 * filled in only for the outcome Run; the other outcomes carry defaults that say nothing about the
 * arguments.
 */
#include "robot/options.h"

#include "links/target_address.h"
#include "version/version.h"

#include <QCommandLineParser>

namespace torvane::robot {

namespace {

ParsedOptions Failure(const QString& message) {
    return {ParsedOptions::Outcome::Error, {}, message};
}

} // namespace

// A rate of 20 gives 50 ms and kMaxRate gives 1 ms. Nanoseconds keep uneven rates close: 30 per
// second becomes 33,333,333 ns.
std::chrono::nanoseconds RobotOptions::TickInterval() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(1.0 / rate));
}

ParsedOptions ParseRobotOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated two-motor robot for the Torvane console. It takes the console's commands "
        "by UDP (and/or a pseudo-terminal) and answers with battery (V) and motor speed "
        "(M, N) telemetry. Each received message is shown on standard output."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    // An option with a default yields it from value() when absent, so the checks further down run
    // on defaults too. The help text spells the number out again, so a change to kDefaultUdpPort
    // has to be made there as well.
    const QCommandLineOption udpPort(
        QStringLiteral("udp-port"),
        QStringLiteral("UDP port to take commands on (default 4210, 0: any free port)."),
        QStringLiteral("port"), QString::number(kDefaultUdpPort));
    const QCommandLineOption bind(QStringLiteral("bind"),
                                  QStringLiteral("IPv4 address to listen on (default 127.0.0.1)."),
                                  QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    // This default and the one of --bind are written as literals and replace the initial values in
    // RobotOptions, so the two places must be kept in step.
    const QCommandLineOption console(
        QStringLiteral("console"),
        QStringLiteral("Where telemetry goes until the console sends a message; after that it "
                       "goes to that message's sender (default 127.0.0.1:9632)."),
        QStringLiteral("address:port"), QStringLiteral("127.0.0.1:9632"));
    const QCommandLineOption noUdp(QStringLiteral("no-udp"),
                                   QStringLiteral("No UDP at all (needs --pty)."));
    const QCommandLineOption pty(
        QStringLiteral("pty"),
        QStringLiteral("Also speak on a pseudo-terminal; its path is printed at start."));
    const QCommandLineOption ptyLink(
        QStringLiteral("pty-link"),
        QStringLiteral("Keep a symbolic link to the pseudo-terminal at this path, removed at "
                       "exit (implies --pty)."),
        QStringLiteral("path"));
    const QCommandLineOption rate(
        QStringLiteral("rate"),
        QStringLiteral("Telemetry lines per second, each holding V, M and N (default 20)."),
        QStringLiteral("frames/s"), QString::number(kDefaultRate));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the battery reading noise (default 1)."),
                                  QStringLiteral("n"), QString::number(kDefaultSeed));
    const QCommandLineOption quiet(QStringLiteral("quiet"),
                                   QStringLiteral("Do not show received messages."));
    // Has no default, so value() is empty when it is absent and the code below must ask isSet
    // first.
    const QCommandLineOption commandTimeout(
        QStringLiteral("command-timeout"),
        QStringLiteral("Ramp the motors down when no set-point has come for this long, as robot "
                       "firmware should (default: off)."),
        QStringLiteral("ms"));
    const QCommandLineOption moreChannels(
        QStringLiteral("more-channels"),
        QStringLiteral("Also send the motor current in mA (I), the motor temperature in tenths "
                       "of a degree Celsius (T) and motor 0's encoder count (P)."));
    const QCommandLineOption heat(
        QStringLiteral("heat"),
        QStringLiteral("Start with the heater fault on: the temperature climbs past 80 degrees "
                       "Celsius within about 10 s (implies --more-channels). The frame H00000001 "
                       "turns the fault on at any time, H00000000 off."));
    // The help option is not in this list because addHelpOption has already added it.
    parser.addOptions({version, udpPort, bind, console, noUdp, pty, ptyLink, rate, seed, quiet,
                       commandTimeout, moreChannels, heat});

    // parse() only records what it finds, whereas process() would print and exit by itself, which
    // this function promises not to do.
    if (!parser.parse(arguments))
        return Failure(parser.errorText());
    // addHelpOption also registers --help-all, which has no option object here and is therefore
    // asked for by name. Testing help and version before the values means that --help still works
    // next to a bad --rate; an unknown option has already failed above.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
        return {ParsedOptions::Outcome::Help, {}, parser.helpText()};
    if (parser.isSet(version))
        return {ParsedOptions::Outcome::Version,
                {},
                QStringLiteral("torvane-robot %1\n%2")
                    .arg(QLatin1String(kVersion), QLatin1String(kVersionNotice))};
    // Catches a value given to an option that takes none: in "--pty /tmp/robot" the path is left
    // over as a positional argument.
    if (!parser.positionalArguments().isEmpty())
        return Failure(QStringLiteral("unexpected argument \"%1\"")
                           .arg(parser.positionalArguments().constFirst()));

    RobotOptions options;
    // Shared by the number conversions below; each one overwrites it, so it has to be tested
    // before the next.
    bool ok = false;
    const uint port = parser.value(udpPort).toUInt(&ok);
    // A failed conversion returns 0, which is also the valid request for any free port, so only ok
    // tells them apart. The range is tested before narrowing, since 65536 would turn into 0 as a
    // quint16.
    if (!ok || port > 65535)
        return Failure(QStringLiteral("--udp-port expects a port from 0 to 65535, not \"%1\"")
                           .arg(parser.value(udpPort)));
    options.udpPort = static_cast<quint16>(port);

    const std::optional<QHostAddress> bindAddress = DottedIpv4(parser.value(bind));
    if (!bindAddress)
        return Failure(
            QStringLiteral("--bind expects an IPv4 address such as 127.0.0.1, not \"%1\"")
                .arg(parser.value(bind)));
    options.bindAddress = *bindAddress;

    // Unlike --udp-port, this refuses port 0, because telemetry needs a definite destination.
    const std::optional<Endpoint> consoleEndpoint = ParseEndpoint(parser.value(console));
    if (!consoleEndpoint)
        return Failure(QStringLiteral("--console expects an IPv4 address and a port such as "
                                      "127.0.0.1:9632, not \"%1\"")
                           .arg(parser.value(console)));
    options.console = *consoleEndpoint;

    options.rate = parser.value(rate).toDouble(&ok);
    if (!ok || !(options.rate > 0.0) || options.rate > kMaxRate)
        return Failure(QStringLiteral("--rate expects a number of frames per second above 0 and "
                                      "at most %1, not \"%2\"")
                           .arg(kMaxRate)
                           .arg(parser.value(rate)));

    options.seed = parser.value(seed).toUInt(&ok);
    if (!ok)
        return Failure(
            QStringLiteral("--seed expects a whole number from 0 to 4294967295, not \"%1\"")
                .arg(parser.value(seed)));

    options.udp = !parser.isSet(noUdp);
    options.ptyLink = parser.value(ptyLink);
    // A link path alone is enough to ask for the pseudo-terminal, so this must be settled before
    // the check that some link remains.
    options.pty = parser.isSet(pty) || parser.isSet(ptyLink);
    // The path is empty both when the option is absent and when it is given as "--pty-link=";
    // isSet singles out the second case.
    if (parser.isSet(ptyLink) && options.ptyLink.isEmpty())
        return Failure(QStringLiteral("--pty-link expects a path"));
    if (!options.udp && !options.pty)
        return Failure(QStringLiteral("--no-udp leaves no link: add --pty or --pty-link"));
    options.quiet = parser.isSet(quiet);
    options.heat = parser.isSet(heat);
    // The heater fault shows only in the temperature channel, so heat brings the extra channels
    // with it.
    options.moreChannels = parser.isSet(moreChannels) || options.heat;
    if (parser.isSet(commandTimeout)) {
        const uint timeout = parser.value(commandTimeout).toUInt(&ok);
        // Zero is refused because commandTimeout uses 0 for "off"; leaving the option out is the
        // way to get that.
        if (!ok || timeout == 0 || timeout > kMaxCommandTimeoutMs)
            return Failure(QStringLiteral("--command-timeout expects milliseconds from 1 to %1, "
                                          "not \"%2\"")
                               .arg(kMaxCommandTimeoutMs)
                               .arg(parser.value(commandTimeout)));
        options.commandTimeout = std::chrono::milliseconds(timeout);
    }
    return {ParsedOptions::Outcome::Run, options, {}};
}

} // namespace torvane::robot
