// The alarms of a recording's traffic, timed by the recording alone: a replay and the MCAP
// export of the same recording, with the same channel map and stale time, raise the same alarms
// at the same times, however fast the replay runs and however seldom anyone looks.
#pragma once

#include "channels/alarms.h"
#include "channels/link_health.h"
#include "channels/recording_format.h"

#include <array>
#include <chrono>
#include <cstdint>

namespace torvane {

// Feeds `alarms` (not owned; it must outlive this) with a recording's frames and its links'
// states. Both links read as opened at the recording's start, as a replay opens them: Waiting
// until their first frame, Live with it. A link whose last frame is longer ago than the stale
// time is Stale from the moment it became so (the last frame plus the stale time, as LinkHealth
// counts it), told to the alarms when the next frame or AdvanceTo comes, in time order with the
// channels' alarms; its next frame makes it Live again. A recording holds no link that was lost
// or closed, so neither happens here. Times are expected not to go back.
class RecordingAlarmFeed {
public:
    using TimePoint = Alarms::TimePoint;
    using Duration = std::chrono::steady_clock::duration;

    RecordingAlarmFeed(Alarms& alarms, Duration staleAfter, TimePoint start);

    // A decoded frame: its raw value is shown as the alarms' channel map converts it.
    void Frame(RecordLink link, char letter, std::int32_t raw, TimePoint time);
    // Time passed without frames, up to `time`.
    void AdvanceTo(TimePoint time);
    // Counts from the next event on, for the links' last frames as they are.
    void SetStaleAfter(Duration staleAfter) { staleAfter_ = staleAfter; }

private:
    struct LinkWatch {
        bool framed = false; // a frame came since the start
        bool stale = false;
        TimePoint lastFrame{};
    };

    void MarkStaleLinks(TimePoint time);

    Alarms& alarms_;
    Duration staleAfter_;
    std::array<LinkWatch, kRecordLinks.size()> links_{}; // at RecordLinkIndex
};

} // namespace torvane
