/*
 * Turns a link's health report into a status line, a tooltip and a colour, with no state kept
 * between calls. The full description of one link is the base the others build on: the replay
 * version rewrites the start of its line, and the brief version puts both full lines into its
 * tooltip. State names and colours come from one helper each, so the forms agree on them. A change
 * to how the full line begins therefore has to be carried over to the replay version.
 */
#include "app/link_health_text.h"

#include <QCoreApplication>
#include <QStringList>

namespace torvane {
namespace {

QString Tr(const char* text) {
    // Texts are looked up under the context "LinkHealth"; one without a translation comes back as
    // it is written here.
    return QCoreApplication::translate("LinkHealth", text);
}

QString StateName(const LinkHealthReport& report) {
    switch (report.figures.state) {
    case LinkState::Closed:
        return Tr("closed");
    case LinkState::Waiting:
        return Tr("open, no data yet");
    case LinkState::Live:
        return Tr("live");
    case LinkState::Stale:
        return Tr("stale");
    case LinkState::Lost:
        return report.waitingForDevice ? Tr("lost, waiting for the device") : Tr("lost");
    }
    // There is no default case, so a compiler can warn when a state is added; a value outside the
    // enum reads as empty text.
    return {};
}

// Dark enough to read on the status bar's light background.
QColor StateColour(LinkState state) {
    switch (state) {
    case LinkState::Live:
        return QColor(0x00, 0x80, 0x00);
    case LinkState::Stale:
        return QColor(0xB3, 0x6B, 0x00);
    case LinkState::Lost:
        return QColor(0xC0, 0x00, 0x00);
    case LinkState::Waiting:
    case LinkState::Closed:
        break;
    }
    return QColor(0x60, 0x60, 0x60);
}

QString Count(std::uint64_t value) {
    return QString::number(value);
}

} // namespace

QString AgeText(std::chrono::steady_clock::duration age) {
    using namespace std::chrono;
    const double seconds = duration<double>(age).count();
    // The limits are tested before rounding and the coarser forms cut off the fraction: 9.96 s
    // reads "10.0 s", 12.9 s "12 s", 119.9 s "119 s", 120 s "2 min" and 7200 s "2 h".
    if (seconds < 10.0)
        return Tr("%1 s").arg(seconds, 0, 'f', 1);
    if (seconds < 120.0)
        return Tr("%1 s").arg(static_cast<long long>(seconds));
    if (seconds < 2.0 * 3600.0)
        return Tr("%1 min").arg(static_cast<long long>(seconds / 60.0));
    return Tr("%1 h").arg(static_cast<long long>(seconds / 3600.0));
}

LinkHealthText DescribeLinkHealth(Link link, const LinkHealthReport& report) {
    const LinkHealthFigures& figures = report.figures;
    const QString name = link == Link::Serial ? Tr("Serial") : Tr("UDP");
    QString line = name + QStringLiteral(": ") + StateName(report);
    switch (figures.state) {
    case LinkState::Live:
        line += Tr(" · %1 frames/s").arg(Count(figures.framesPerSecond));
        break;
    case LinkState::Stale:
        // Without a known last frame the line ends at the state, since the optional age must not
        // be read when empty.
        if (figures.lastFrameAge)
            line += Tr(" · last frame %1 ago").arg(AgeText(*figures.lastFrameAge));
        break;
    default:
        break;
    }

    QStringList details{
        name + QStringLiteral(": ") + StateName(report),
        Tr("Frames per second: %1").arg(Count(figures.framesPerSecond)),
        Tr("Bytes per second: %1").arg(Count(figures.bytesPerSecond)),
        Tr("Last frame: %1")
            .arg(figures.lastFrameAge ? Tr("%1 ago").arg(AgeText(*figures.lastFrameAge))
                                      : Tr("none yet")),
        Tr("Characters dropped by the decoder: %1").arg(Count(report.droppedCharacters)),
    };
    if (link == Link::Udp)
        details << Tr("Datagrams ignored (not from UDP Send IP): %1")
                       .arg(Count(report.ignoredDatagrams));
    if (figures.openFor)
        details << Tr("Open for: %1").arg(AgeText(*figures.openFor));
    return {line, details.join(QLatin1Char('\n')), StateColour(figures.state)};
}

LinkHealthText DescribeLiveLinksBriefly(const LinkHealthReport& serial,
                                        const LinkHealthReport& udp) {
    // Lost before stale before live before the quiet states.
    const auto severity = [](LinkState state) {
        switch (state) {
        case LinkState::Lost:
            return 3;
        case LinkState::Stale:
            return 2;
        case LinkState::Live:
            return 1;
        case LinkState::Waiting:
        case LinkState::Closed:
            break;
        }
        return 0;
    };
    // On a tie the serial state is taken, which changes no colour: equal severity means the same
    // state, or waiting and closed, which are both grey. With serial closed (0) and UDP stale (2),
    // 0 >= 2 fails and the stale colour is used.
    const LinkState worse = severity(serial.figures.state) >= severity(udp.figures.state)
                                ? serial.figures.state
                                : udp.figures.state;
    return {Tr("Live: serial %1, UDP %2").arg(StateName(serial), StateName(udp)),
            DescribeLinkHealth(Link::Serial, serial).text + QLatin1Char('\n') +
                DescribeLinkHealth(Link::Udp, udp).text,
            StateColour(worse)};
}

// A replay has no links of its own: it tells what the recording holds, never an invented state
// ("open, no data yet") of a port it does not have.
LinkHealthText DescribeReplayedLinkHealth(Link link, const LinkHealthReport& report) {
    const QString name = link == Link::Serial ? Tr("Serial") : Tr("UDP");
    if (!report.figures.lastFrameAge)
        return {Tr("%1: none in the replay").arg(name),
                Tr("The recording holds no frames of this link so far."), StateColour({})};
    LinkHealthText shown = DescribeLinkHealth(link, report);
    // The name and its colon are replaced and the space after them stays: for "Serial: live", 6 +
    // 1 characters go and "Serial (replay): live" results. This needs the full line to begin with
    // the same translated name.
    shown.text.replace(0, name.size() + 1, Tr("%1 (replay):").arg(name));
    return shown;
}

} // namespace torvane
