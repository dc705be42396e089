/*
 * Feeds a recording's frames to Alarms and derives the link states from them. A link is Waiting
 * until its first frame, Live after one, and Stale once frames have been missing for longer than
 * staleAfter_.
 */
#include "channels/recording_alarm_feed.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace torvane {
RecordingAlarmFeed::RecordingAlarmFeed(Alarms& alarms, Duration staleAfter, TimePoint start)
    : alarms_(alarms), staleAfter_(staleAfter) {
    for (const RecordLink link : kRecordLinks)
        alarms_.LinkStateChanged(link, LinkState::Waiting, start);
}

void RecordingAlarmFeed::Frame(RecordLink link, char letter, std::int32_t raw, TimePoint time) {
    // Comes before the link state is touched, so a link that fell silent in between turns Stale
    // first and then Live again with this frame.
    AdvanceTo(time);
    LinkWatch& watch = links_[RecordLinkIndex(link)];
    if (!watch.framed || watch.stale)
        alarms_.LinkStateChanged(link, LinkState::Live, time);
    watch.framed = true;
    watch.stale = false;
    watch.lastFrame = std::max(watch.lastFrame, time);
    if (const ChannelSettings* channel = alarms_.Map().Find(letter))
        alarms_.Frame(link, letter, channel->Shown(raw), time);
}

void RecordingAlarmFeed::AdvanceTo(TimePoint time) {
    MarkStaleLinks(time);
    alarms_.AdvanceTo(time);
}

// Each link that went stale by `time`, at the time it did, the earlier first; Alarms fires the
// channels' alarms that came due before it first.
void RecordingAlarmFeed::MarkStaleLinks(TimePoint time) {
    std::array<std::optional<TimePoint>, kRecordLinks.size()> wentStale;
    for (std::size_t i = 0; i < kRecordLinks.size(); ++i) {
        LinkWatch& watch = links_[i];
        // Strictly longer: with a limit of 5 s and a last frame at 10 s, the link is still live at
        // 15 s; at 16 s it is reported stale as of 15 s.
        if (watch.framed && !watch.stale && time - watch.lastFrame > staleAfter_) {
            watch.stale = true;
            wentStale[i] = watch.lastFrame + staleAfter_;
        }
    }
    const bool udpFirst = wentStale[1] && (!wentStale[0] || *wentStale[1] < *wentStale[0]);
    for (const std::size_t i :
         udpFirst ? std::array<std::size_t, 2>{1, 0} : std::array<std::size_t, 2>{0, 1})
        if (wentStale[i])
            alarms_.LinkStateChanged(kRecordLinks[i], LinkState::Stale, *wentStale[i]);
}

} // namespace torvane
