// How a link's health reads in the status bar: a short line to take in at a glance, the
// figures in its tooltip, and a colour for its state.
#pragma once

#include "session/traffic.h"

#include <QColor>
#include <QString>

#include <chrono>

namespace torvane {

struct LinkHealthText {
    QString text;
    QString toolTip;
    QColor colour;
};

LinkHealthText DescribeLinkHealth(Link link, const LinkHealthReport& report);
// The same for a link of a recording being replayed: "Serial (replay): live · 50 frames/s", or
// "Serial: none in the replay" while it has shown no frame of that link.
LinkHealthText DescribeReplayedLinkHealth(Link link, const LinkHealthReport& report);

// Both live links in one short line, for while a replay takes the links' fields: "Live: serial
// closed, UDP stale", in the colour of the worse state, the full lines in the tooltip.
LinkHealthText DescribeLiveLinksBriefly(const LinkHealthReport& serial,
                                        const LinkHealthReport& udp);

// "0.4 s", "12 s", "3 min", "2 h": precise while short, coarse when long.
QString AgeText(std::chrono::steady_clock::duration age);

} // namespace torvane
