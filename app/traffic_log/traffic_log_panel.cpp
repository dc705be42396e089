/*
 * Passes what the replay panel shows, received chunks and sent messages, through the formatter to
 * the feed, which gathers the text and puts it in the view on its timer. The check boxes decide
 * what is logged and how it is marked. Nothing is taken while raw debug is off, and nothing is
 * made up for later.
 */
#include "app/traffic_log_panel.h"

#include "app/error_dialog.h"
#include "app/replay_bar.h"
#include "app/replay_panel.h"
#include "app/traffic_log.h"
#include "app/traffic_log_feed.h"
#include "channels/recording_format.h"

#include <QCheckBox>
#include <QDateTime>
#include <QPlainTextEdit>

#include <string>

namespace torvane {
namespace {

std::string_view LinkText(Link link) {
    return link == Link::Udp ? "udp" : "serial";
}

} // namespace

TrafficLogPanel::TrafficLogPanel(const Widgets& widgets, ReplayPanel& shown)
    : ui_(widgets), shown_(shown) {
    PrepareTrafficLogView(ui_.view);
    // The view owns the feed as its child, so the panel doesn't delete it.
    feed_ = new TrafficLogFeed(ui_.view);
    // Text still waiting when the box is switched off is shown at once instead of at the next
    // timeout. With the feed as context, the connection ends when the feed does.
    connect(&ui_.rawDebug, &QCheckBox::toggled, feed_, [feed = feed_](bool on) {
        if (!on)
            feed->Flush();
    });
    for (QCheckBox* option : {&ui_.time, &ui_.source, &ui_.sent})
        connect(option, &QCheckBox::toggled, this, &TrafficLogPanel::ReadOptions);
    // The boxes signal only changes, so their state at the start is read here.
    ReadOptions();
    connect(&shown, &ReplayPanel::ChunksShown, this,
            [this](std::span<const ReceivedChunkView> chunks) {
                RunGuarded([&] { ShowChunks(chunks); });
            });
    connect(&shown, &ReplayPanel::SentShown, this,
            [this](const SentMessage& message, bool replayed) {
                RunGuarded([&] { ShowSent(message, replayed); });
            });
}

void TrafficLogPanel::ReadOptions() {
    format_.SetOptions({ui_.time.isChecked(), ui_.source.isChecked(), ui_.sent.isChecked()});
}

void TrafficLogPanel::Append(std::string_view text) {
    feed_->Append(text);
}

void TrafficLogPanel::ShowChunks(std::span<const ReceivedChunkView> chunks) {
    if (!ui_.rawDebug.isChecked())
        return;
    for (const ReceivedChunkView& chunk : chunks) {
        if (chunk.ignored)
            continue;
        // The clock time is worked out only when marks show it; otherwise the formatter never uses
        // the empty string.
        const std::string time = format_.Options().time
                                     ? shown_.WallClockAt(chunk.time)
                                           .toString(QStringLiteral("HH:mm:ss.zzz"))
                                           .toStdString()
                                     : std::string();
        Append(format_.Received(LinkText(chunk.link), time, chunk.bytes));
    }
}

// Sent messages go to the log as lines of their own: a replay's always (they went nowhere),
// live ones when "Sent" asks for them.
void TrafficLogPanel::ShowSent(const SentMessage& message, bool replayed) {
    if (!ui_.rawDebug.isChecked() || (!replayed && !format_.Options().sent))
        return;
    std::string escaped;
    AppendEscapedBytes(escaped,
                       {message.bytes.constData(), static_cast<std::size_t>(message.bytes.size())});
    // With "Sent" off, a replayed message gets a fixed prefix for its link, without time or mark;
    // with it on, it is marked like a live one. OwnLine still goes through the formatter, so a
    // received line left open is broken off first and the next received byte starts a new line.
    if (replayed && !format_.Options().sent) {
        std::string line(message.link == Link::Udp ? kReplaySentUdpPrefix
                                                   : kReplaySentSerialPrefix);
        Append(format_.OwnLine(line + escaped));
        return;
    }
    const std::string time = format_.Options().time ? shown_.WallClockAt(message.time)
                                                          .toString(QStringLiteral("HH:mm:ss.zzz"))
                                                          .toStdString()
                                                    : std::string();
    Append(format_.Sent(LinkText(message.link), time, escaped));
}

} // namespace torvane

#include "app/moc_traffic_log_panel.cpp"
