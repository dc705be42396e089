// The alarms' conditions and their records.
#include "channels/alarms.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace torvane {

namespace {

// Divides limits by what drives them: these two follow the link's state and have no duration to
// wait out, so AdvanceTo passes them over.
bool IsLinkLimit(AlarmLimit limit) {
    return limit == AlarmLimit::Stale || limit == AlarmLimit::Lost;
}

// Anything but High yields the low limit, so callers must deal with Stale and Lost before asking.
// The reference points into the channel's own settings.
const std::optional<double>& LimitOf(const ChannelSettings& channel, AlarmLimit limit) {
    return limit == AlarmLimit::High ? channel.high : channel.low;
}

} // namespace

Alarms::Alarms(ChannelMap map) : map_(std::move(map)) {}

// Conditions the new map no longer watches are cleared and forgotten, while their records stay in
// the list. A condition still watched keeps its start time and its place beyond the limit, and
// meets a changed limit with the next frame or advance.
void Alarms::SetChannelMap(ChannelMap map) {
    map_ = std::move(map);
    for (auto it = conditions_.begin(); it != conditions_.end();) {
        const auto& [link, letter, limit] = it->first;
        bool watched = false;
        if (limit == AlarmLimit::Stale)
            watched = map_.linkAlarms.stale;
        else if (limit == AlarmLimit::Lost)
            watched = map_.linkAlarms.lost;
        else if (const ChannelSettings* channel = map_.Find(letter))
            watched = LimitOf(*channel, limit).has_value();
        if (watched) {
            ++it;
            continue;
        }
        // Clear has to come before the erase: the condition holds the id of its record, which
        // would otherwise stay active for good. No time is passed in, so the latest one known
        // dates the change.
        Clear(it->second, latest_);
        it = conditions_.erase(it);
    }
}

// A NaN or a letter without a channel leaves the conditions as they stand: it neither fires,
// clears nor restarts a duration.
void Alarms::Frame(RecordLink link, char letter, double shown, TimePoint time) {
    const ChannelSettings* channel = map_.Find(letter);
    if (!channel || std::isnan(shown))
        return;
    AdvanceTo(time); // what came due before this frame fires first, with the value it had
    for (AlarmLimit limit : {AlarmLimit::Low, AlarmLimit::High})
        if (const std::optional<double>& limitValue = LimitOf(*channel, limit))
            WatchLimit({link, letter, limit}, *channel, *limitValue, shown, time);
}

void Alarms::WatchLimit(const ConditionKey& key, const ChannelSettings& channel, double limitValue,
                        double shown, TimePoint time) {
    Condition& condition = conditions_[key];
    const bool low = std::get<AlarmLimit>(key) == AlarmLimit::Low;
    // Once beyond, the way back inside is the hysteresis further.
    const double edge = !condition.beyond ? limitValue
                        : low             ? limitValue + channel.hysteresis
                                          : limitValue - channel.hysteresis;
    // Both comparisons are strict. With a high limit of 100 and a hysteresis of 5, 100 is not
    // beyond but 100.1 is; from then on 96 still is, and 95 clears it.
    const bool beyond = low ? shown < edge : shown > edge;
    if (!beyond) {
        if (condition.beyond)
            Clear(condition, time);
        return;
    }
    if (!condition.beyond) {
        condition.beyond = true;
        condition.fired = false;
        // The start is set once per excursion; moving it with later frames would put off the
        // firing for as long as frames arrive.
        condition.since = time;
    }
    if (condition.fired)
        return;
    // Kept for AdvanceTo, which may fire between frames and has no value of its own.
    condition.heldValue = shown;
    // Frame has already run AdvanceTo for this time, so what is left to fire here is an excursion
    // that began with this frame and needs no duration.
    if (time - condition.since >= channel.minDuration)
        Fire(key, condition, condition.since + channel.minDuration, shown, limitValue);
}

// Lets durations run out without a new frame. The time given decides what is due; latest_ merely
// never goes back.
void Alarms::AdvanceTo(TimePoint time) {
    latest_ = std::max(latest_, time);
    // Fired in the order they came due, however seldom this is called.
    std::vector<std::pair<TimePoint, ConditionKey>> due;
    for (const auto& [key, condition] : conditions_) {
        if (!condition.beyond || condition.fired || IsLinkLimit(std::get<AlarmLimit>(key)))
            continue;
        const ChannelSettings* channel = map_.Find(std::get<char>(key));
        if (channel && time - condition.since >= channel->minDuration)
            due.emplace_back(condition.since + channel->minDuration, key);
    }
    // Ordered by due time, then key. If one condition began at 1 s and needs 5 s, and another
    // began at 3 s and needs 1 s, the second fires first, at 4 s.
    std::sort(due.begin(), due.end());
    for (const auto& [at, key] : due) {
        Condition& condition = conditions_[key];
        const ChannelSettings& channel = *map_.Find(std::get<char>(key));
        const std::optional<double>& limitValue = LimitOf(channel, std::get<AlarmLimit>(key));
        if (limitValue)
            Fire(key, condition, at, condition.heldValue, *limitValue);
    }
}

void Alarms::LinkStateChanged(RecordLink link, LinkState state, TimePoint time) {
    // A link not met before counts as Closed, so a first report of Closed changes nothing.
    const auto known = linkStates_.try_emplace(link, LinkState::Closed).first;
    if (known->second == state)
        return;
    AdvanceTo(time);
    known->second = state;
    // Both alarms are settled on every change, so going from Stale to Lost clears the first before
    // the second fires.
    SetLinkCondition(link, AlarmLimit::Stale, state == LinkState::Stale && map_.linkAlarms.stale,
                     time);
    SetLinkCondition(link, AlarmLimit::Lost, state == LinkState::Lost && map_.linkAlarms.lost,
                     time);
}

void Alarms::SetLinkCondition(RecordLink link, AlarmLimit limit, bool holds, TimePoint time) {
    // No channel has the letter '\0', so link conditions cannot collide with a channel's, and Fire
    // finds no channel name for them.
    const ConditionKey key{link, '\0', limit};
    const auto it = conditions_.find(key);
    if (!holds) {
        if (it != conditions_.end())
            Clear(it->second, time);
        return;
    }
    Condition& condition = it != conditions_.end() ? it->second : conditions_[key];
    if (condition.beyond)
        return;
    condition.beyond = true;
    condition.since = time;
    Fire(key, condition, time, 0.0, 0.0);
}

// An unacknowledged record is reused: three excursions in a row give one record whose repeats rose
// by two, with its first time and value kept. Once acknowledged or dropped, the next firing makes
// a new record.
void Alarms::Fire(const ConditionKey& key, Condition& condition, TimePoint time, double value,
                  double limitValue) {
    condition.fired = true;
    ++revision_;
    ++fires_;
    if (AlarmRecord* latched = FindRecord(condition.recordId); latched && !latched->acknowledged) {
        latched->active = true;
        ++latched->repeats;
        if (listener_)
            listener_(AlarmChange::Fired, *latched, time, value);
        return;
    }
    const auto& [link, letter, limit] = key;
    AlarmRecord record;
    // Ids rise and records are appended, which keeps the list sorted for the binary search in
    // FindRecord.
    record.id = nextId_++;
    record.fired = time;
    record.link = link;
    record.letter = letter;
    if (const ChannelSettings* channel = map_.Find(letter))
        record.channelName = channel->DisplayName(letter);
    record.value = value;
    record.limit = limit;
    record.limitValue = limitValue;
    condition.recordId = record.id;
    records_.push_back(std::move(record));
    if (listener_)
        listener_(AlarmChange::Fired, records_.back(), time, value);
    // Trimming waits until the listener has returned, as it may erase or move the record that was
    // handed over.
    DropOldRecords();
}

// The record's id is kept, so a later firing can find it again. An excursion that ended before
// firing has no active record and goes unannounced.
void Alarms::Clear(Condition& condition, TimePoint time) {
    condition.beyond = false;
    condition.fired = false;
    if (AlarmRecord* record = FindRecord(condition.recordId); record && record->active) {
        record->active = false;
        ++revision_;
        if (listener_)
            listener_(AlarmChange::Cleared, *record, time, 0.0);
    }
}

AlarmRecord* Alarms::FindRecord(std::uint64_t id) {
    const auto it = std::lower_bound(
        records_.begin(), records_.end(), id,
        [](const AlarmRecord& record, std::uint64_t wanted) { return record.id < wanted; });
    return it != records_.end() && it->id == id ? &*it : nullptr;
}

void Alarms::DropOldRecords() {
    while (records_.size() > kMaxRecords) {
        const auto done = std::find_if(records_.begin(), records_.end(), [](const AlarmRecord& r) {
            return r.acknowledged && !r.active;
        });
        // The oldest record that is both acknowledged and inactive goes first; failing that, the
        // oldest of all, so the list stays within its bound.
        records_.erase(done != records_.end() ? done : records_.begin());
    }
}

bool Alarms::Acknowledge(std::uint64_t id) {
    AlarmRecord* record = FindRecord(id);
    if (!record || record->acknowledged)
        return false;
    // Acknowledging leaves the active flag alone, since the condition may still hold.
    record->acknowledged = true;
    ++revision_;
    return true;
}

void Alarms::AcknowledgeAll() {
    // The revision rises once for the whole sweep, and not at all when nothing was open.
    bool changed = false;
    for (AlarmRecord& record : records_)
        if (!record.acknowledged)
            record.acknowledged = changed = true;
    if (changed)
        ++revision_;
}

std::size_t Alarms::UnacknowledgedCount() const {
    return static_cast<std::size_t>(std::count_if(
        records_.begin(), records_.end(), [](const AlarmRecord& r) { return !r.acknowledged; }));
}

const AlarmRecord* Alarms::Newest() const {
    return records_.empty() ? nullptr : &records_.back();
}

} // namespace torvane
