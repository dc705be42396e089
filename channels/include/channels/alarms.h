// The alarms: each channel's shown value against its limits in the channel map, and each
// link's state. Fed with the frames and link states and the times they carry, and with nothing
// else: no clock is read, so replaying a recording raises the same alarms at the same times.
#pragma once

#include "channels/channel_map.h"
#include "channels/link_health.h"
#include "channels/recording_format.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace torvane {

enum class AlarmLimit { Low, High, Stale, Lost };

// What happened to an alarm: it fired (first, or again while its record was latched), or its
// condition stopped holding.
enum class AlarmChange { Fired, Cleared };

struct AlarmRecord {
    using TimePoint = std::chrono::steady_clock::time_point;

    std::uint64_t id = 0; // 1 for the first alarm, then counting up
    TimePoint fired{};
    RecordLink link = RecordLink::Serial;
    char letter = '\0';      // '\0' for a link alarm (Stale, Lost)
    std::string channelName; // the map's name, or the letter; empty for a link alarm
    double value = 0.0;      // the shown value that fired it; 0 for a link alarm
    AlarmLimit limit = AlarmLimit::Low;
    double limitValue = 0.0; // the limit crossed; 0 for a link alarm
    bool active = true;      // the condition still holds
    bool acknowledged = false;
    // How often it fired again before it was acknowledged (each time after it had cleared).
    std::uint32_t repeats = 0;

    friend bool operator==(const AlarmRecord&, const AlarmRecord&) = default;
};

// A value is beyond a low limit when below it, beyond a high limit when above it; once beyond,
// it counts as back inside only past the limit by the channel's hysteresis (at or above low +
// hysteresis, at or below high - hysteresis). An alarm fires when a value has been beyond for
// the channel's minimum duration, at the time the minimum duration was reached (a frame or
// AdvanceTo at or after that time brings the news; the value is held between frames). Its
// record stays (latched) until acknowledged; while its record is not acknowledged, the same
// channel, link and limit firing again makes that record active again rather than adding one,
// so a value going to and fro across a limit does not nag. Times are expected not to go back;
// a time before the one a value went beyond counts as no time passed.
class Alarms {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // The list keeps at most this many records; beyond it the oldest acknowledged cleared
    // record goes, or the oldest of all when every record still matters.
    static constexpr std::size_t kMaxRecords = 1000;

    explicit Alarms(ChannelMap map = ChannelMap::Defaults());

    // New limits take effect from the next frame. A channel whose limit went away ends its
    // waiting and clears its active alarm; an alarm of a link state no longer watched clears.
    void SetChannelMap(ChannelMap map);
    const ChannelMap& Map() const { return map_; }

    // One decoded frame's shown value. A NaN value changes nothing.
    void Frame(RecordLink link, char letter, double shown, TimePoint time);
    // The link's state as LinkHealth reports it; only a change does something, so it may be
    // called with every health poll.
    void LinkStateChanged(RecordLink link, LinkState state, TimePoint time);
    // Time passed without frames: fires what has now been beyond for its minimum duration.
    void AdvanceTo(TimePoint time);

    // Whether it acknowledged something (false for an unknown or acknowledged id).
    bool Acknowledge(std::uint64_t id);
    void AcknowledgeAll();

    std::size_t UnacknowledgedCount() const;
    // The latest fired; nullptr when there is none.
    const AlarmRecord* Newest() const;
    // Oldest first.
    const std::deque<AlarmRecord>& List() const { return records_; }
    // Counts every change to the list, so a view redraws only when this moved.
    std::uint64_t Revision() const { return revision_; }
    // Every firing so far, a firing again of a latched record included. It only grows, also
    // when records leave the bounded list, so whoever sounds each firing misses none.
    std::uint64_t Fires() const { return fires_; }

    // Told of each firing and clearing as it happens, with the record as it is then (a firing
    // again: active, its repeats counted), the time it happened and, for a firing, the value
    // that fired it (0 for a link alarm and a clearing). A clearing by a new channel map is
    // timed at the latest time these alarms were given. Replaces the listener set before.
    using Listener = std::function<void(AlarmChange change, const AlarmRecord& record,
                                        TimePoint time, double value)>;
    void SetListener(Listener listener) { listener_ = std::move(listener); }

private:
    using ConditionKey = std::tuple<RecordLink, char, AlarmLimit>;

    struct Condition {
        bool beyond = false; // beyond since `since`, waiting for the minimum duration or fired
        bool fired = false;  // fired since it went beyond
        TimePoint since{};
        double heldValue = 0.0;     // the latest value beyond, held between frames
        std::uint64_t recordId = 0; // of its latest record; 0 for none
    };

    void WatchLimit(const ConditionKey& key, const ChannelSettings& channel, double limitValue,
                    double shown, TimePoint time);
    void Fire(const ConditionKey& key, Condition& condition, TimePoint time, double value,
              double limitValue);
    void Clear(Condition& condition, TimePoint time);
    AlarmRecord* FindRecord(std::uint64_t id);
    void DropOldRecords();
    void SetLinkCondition(RecordLink link, AlarmLimit limit, bool holds, TimePoint time);

    ChannelMap map_;
    std::map<ConditionKey, Condition> conditions_;
    std::map<RecordLink, LinkState> linkStates_;
    std::deque<AlarmRecord> records_;
    std::uint64_t nextId_ = 1;
    std::uint64_t revision_ = 0;
    std::uint64_t fires_ = 0;
    TimePoint latest_{}; // the latest time given
    Listener listener_;
};

} // namespace torvane
