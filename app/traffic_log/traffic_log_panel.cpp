#include "app/traffic_log_panel.h"

#include "app/error_dialog.h"
#include "app/replay_bar.h"
#include "app/replay_panel.h"
#include "app/traffic_log.h"
#include "app/traffic_log_feed.h"
#include "channels/recording_format.h"

#include <QCheckBox>
#include <QPlainTextEdit>

#include <string>

namespace torvane {

TrafficLogPanel::TrafficLogPanel(QPlainTextEdit& view, QCheckBox& rawDebug, ReplayPanel& shown)
    : rawDebug_(rawDebug) {
    PrepareTrafficLogView(view);
    feed_ = new TrafficLogFeed(view);
    connect(&rawDebug, &QCheckBox::toggled, feed_, [feed = feed_](bool on) {
        if (!on)
            feed->Flush();
    });
    connect(&shown, &ReplayPanel::ChunksShown, this,
            [this](std::span<const ReceivedChunkView> chunks) {
                RunGuarded([&] { ShowChunks(chunks); });
            });
    connect(&shown, &ReplayPanel::SentShown, this,
            [this](const SentMessage& message) { RunGuarded([&] { ShowSent(message); }); });
}

void TrafficLogPanel::Append(std::string_view text) {
    feed_->Append(text);
}

void TrafficLogPanel::ShowChunks(std::span<const ReceivedChunkView> chunks) {
    if (!rawDebug_.isChecked())
        return;
    for (const ReceivedChunkView& chunk : chunks) {
        if (chunk.ignored)
            continue;
        Append(chunk.bytes);
        atLineStart_ = chunk.bytes.ends_with('\n') || chunk.bytes.ends_with('\r');
    }
}

// Sent messages of a recording go to the log as lines of their own, never to a link.
void TrafficLogPanel::ShowSent(const SentMessage& message) {
    if (!rawDebug_.isChecked())
        return;
    std::string line = atLineStart_ ? "" : "\n";
    line += message.link == Link::Udp ? kReplaySentUdpPrefix : kReplaySentSerialPrefix;
    AppendEscapedBytes(line,
                       {message.bytes.constData(), static_cast<std::size_t>(message.bytes.size())});
    line += '\n';
    Append(line);
    atLineStart_ = true;
}

} // namespace torvane

#include "app/moc_traffic_log_panel.cpp"
