// The alarms, fed event by event on a plain clock; each row's records are compared as text.
#include "channels/alarms.h"

#include "channels/battery_warning.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace torvane {
namespace alarms_test {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// A start well away from the clock's zero keeps event time 0 distinct from a default-constructed
// time point. Rows and expected texts both count milliseconds from here.
const Alarms::TimePoint kStart = Alarms::TimePoint(1000s);

Alarms::TimePoint At(Ms offset) {
    return kStart + offset;
}

// One step of a sequence, as Play reads it. Only some fields count for each kind: Ack and AckAll
// have no use for the time, and Advance uses nothing but the time.
struct Event {
    enum Kind { Value, Link, Advance, Ack, AckAll } kind;
    Ms at{0};
    double value = 0.0; // for Value; the id for Ack
    LinkState state = LinkState::Closed;
    RecordLink link = RecordLink::Udp;
};

// The channel is not a parameter: Play feeds these values to 'T', the one MapWith gives limits to.
Event T(Ms at, double value, RecordLink link = RecordLink::Udp) {
    return {Event::Value, at, value, LinkState::Closed, link};
}
Event LinkTo(Ms at, LinkState state, RecordLink link = RecordLink::Udp) {
    return {Event::Link, at, 0.0, state, link};
}
Event Advance(Ms at) {
    return {Event::Advance, at};
}
// The id travels in the double field and Play casts it back, which is exact for the small ids used
// here.
Event Ack(std::uint64_t id) {
    return {Event::Ack, Ms{0}, static_cast<double>(id)};
}
const Event kAckAll{Event::AckAll};

// "#id at <ms> <link> <channel> <limit> <value>/<limit value> active|cleared [acked] [+repeats]"
std::string Describe(const AlarmRecord& r) {
    // Indexed by the numeric value of AlarmLimit, so the order must match that enum's. A new
    // enumerator needs its word here too, or the index would pick the wrong word or run past the
    // array.
    const char* limits[] = {"low", "high", "stale", "lost"};
    std::string text = "#" + std::to_string(r.id) + " at " +
                       std::to_string(std::chrono::duration_cast<Ms>(r.fired - kStart).count()) +
                       (r.link == RecordLink::Udp ? " udp " : " serial ") +
                       (r.letter ? r.channelName + " " : std::string()) +
                       limits[static_cast<int>(r.limit)];
    // A link alarm has no channel letter, so its text has neither name nor numbers, as in "#1 at
    // 1200 udp stale cleared".
    if (r.letter) {
        char numbers[64];
        // %g drops trailing zeros and keeps six significant digits, so 81.0 prints as "81" and 9.5
        // as "9.5", the way the rows spell them. Two such numbers fit easily in the 64 bytes.
        std::snprintf(numbers, sizeof numbers, " %g/%g", r.value, r.limitValue);
        text += numbers;
    }
    text += r.active ? " active" : " cleared";
    if (r.acknowledged)
        text += " acked";
    // Repeats are firings after the first, so a record that fired twice ends in "+1" and one that
    // fired once has no suffix.
    if (r.repeats)
        text += " +" + std::to_string(r.repeats);
    return text;
}

// An empty optional means no limit on that side. A plain {} therefore gives a channel that cannot
// alarm, which the rows about links rely on.
struct Limits {
    std::optional<double> low;
    std::optional<double> high;
    double hysteresis = 0.0;
    Ms minDuration{0};
};

// Channel T, "Temp", with the row's limits; link alarms on unless the row turns them off.
ChannelMap MapWith(const Limits& limits, LinkAlarmSettings links = {}) {
    // Find's pointer is dereferenced unchecked, so the default map has to contain 'T'.
    ChannelMap map = ChannelMap::Defaults();
    ChannelSettings& temp = *map.Find('T');
    temp.name = "Temp";
    temp.low = limits.low;
    temp.high = limits.high;
    temp.hysteresis = limits.hysteresis;
    temp.minDuration = limits.minDuration;
    // The settings hold stale first, then lost: {false, true} silences stale and keeps lost.
    map.linkAlarms = links;
    return map;
}

// Events are fed in the order listed, without sorting by time, because one row needs the clock to
// go backwards.
void Play(Alarms& alarms, const std::vector<Event>& events) {
    for (const Event& e : events) {
        switch (e.kind) {
        case Event::Value:
            alarms.Frame(e.link, 'T', e.value, At(e.at));
            break;
        case Event::Link:
            alarms.LinkStateChanged(e.link, e.state, At(e.at));
            break;
        case Event::Advance:
            alarms.AdvanceTo(At(e.at));
            break;
        case Event::Ack:
            alarms.Acknowledge(static_cast<std::uint64_t>(e.value));
            break;
        case Event::AckAll:
            alarms.AcknowledgeAll();
            break;
        }
    }
}

// Comparing text rather than records makes a failed row print what happened in readable form. The
// records keep the list's order, oldest first, and cleared ones are included.
std::vector<std::string> Described(const Alarms& alarms) {
    std::vector<std::string> lines;
    for (const AlarmRecord& record : alarms.List())
        lines.push_back(Describe(record));
    return lines;
}

// The link settings come last and have a default, so just the rows that change them need to name
// them.
struct Row {
    const char* name;
    Limits limits;
    std::vector<Event> events;
    std::vector<std::string> expected;
    LinkAlarmSettings links = {};
};

// Fires above 80 and clears at 80 - 2 = 78. A reading of 79 therefore leaves an active alarm
// active but does not raise one.
const Limits kHigh80{std::nullopt, 80.0, 2.0, Ms{0}};
// The same limit, but the value must stay beyond it for 500 ms before the alarm fires.
const Limits kHigh80Held{std::nullopt, 80.0, 2.0, Ms{500}};
const Limits kLow10{10.0, std::nullopt, 0.5, Ms{0}};

// With a minimum duration, a record carries the moment the wait ran out and the value held then,
// not those of the frame that revealed it. For T(100ms, 85), T(300ms, 86), T(700ms, 87) the wait
// ends at 100 + 500 = 600 ms, when 86 was the latest reading, hence "at 600" and "86/80". In the
// row that starts the wait again, 77 at 400 ms is past the hysteresis at 78 and drops the first
// wait; 81 at 450 ms begins another, which ends at 950 ms.
TEST(Alarms, Sequences) {
    const std::vector<Row> rows = {
        {"inside the limits: nothing", kHigh80, {T(0ms, 20), T(10ms, 80), T(20ms, -1e9)}, {}},
        {"no limits: nothing", {}, {T(0ms, 1e9), T(10ms, -1e9)}, {}},
        {"above high fires at once without a minimum duration",
         kHigh80,
         {T(0ms, 79), T(10ms, 81)},
         {"#1 at 10 udp Temp high 81/80 active"}},
        {"below low fires", kLow10, {T(0ms, 9.5)}, {"#1 at 0 udp Temp low 9.5/10 active"}},
        {"at the limit is inside", kLow10, {T(0ms, 10), T(5ms, 10)}, {}},
        {"both limits, each its own record",
         {0.0, 10.0, 0.0, Ms{0}},
         {T(0ms, -1), T(10ms, 11)},
         {"#1 at 0 udp Temp low -1/0 cleared", "#2 at 10 udp Temp high 11/10 active"}},
        {"hysteresis: still active inside the band, cleared past it",
         kHigh80,
         {T(0ms, 81), T(10ms, 79), T(20ms, 78.5)},
         {"#1 at 0 udp Temp high 81/80 active"}},
        {"hysteresis: cleared at limit minus hysteresis",
         kHigh80,
         {T(0ms, 81), T(10ms, 78)},
         {"#1 at 0 udp Temp high 81/80 cleared"}},
        {"minimum duration: a short excursion does not fire",
         kHigh80Held,
         {T(0ms, 85), T(400ms, 85), T(499ms, 70), Advance(2000ms)},
         {}},
        {"minimum duration: fires when reached, on the next frame",
         kHigh80Held,
         {T(100ms, 85), T(300ms, 86), T(700ms, 87)},
         {"#1 at 600 udp Temp high 86/80 active"}},
        {"minimum duration: exactly reached fires",
         kHigh80Held,
         {T(0ms, 85), T(500ms, 85)},
         {"#1 at 500 udp Temp high 85/80 active"}},
        {"minimum duration: the held value fires even when the next frame is back inside",
         kHigh80Held,
         {T(0ms, 85), T(900ms, 20)},
         {"#1 at 500 udp Temp high 85/80 cleared"}},
        {"minimum duration: time alone fires it",
         kHigh80Held,
         {T(0ms, 85), Advance(499ms), Advance(501ms)},
         {"#1 at 500 udp Temp high 85/80 active"}},
        {"minimum duration: the hysteresis band still counts as beyond",
         kHigh80Held,
         {T(0ms, 81), T(200ms, 79), T(400ms, 81), T(600ms, 79)},
         {"#1 at 500 udp Temp high 81/80 active"}},
        {"minimum duration: back past the hysteresis starts the wait again",
         kHigh80Held,
         {T(0ms, 81), T(400ms, 77), T(450ms, 81), T(900ms, 81), T(950ms, 81)},
         {"#1 at 950 udp Temp high 81/80 active"}},
        {"time going back counts as no time passed",
         kHigh80Held,
         {T(1000ms, 85), T(0ms, 85), Advance(200ms)},
         {}},
        {"latched: cleared but unacknowledged stays in the list",
         kHigh80,
         {T(0ms, 81), T(10ms, 70), T(20ms, 70)},
         {"#1 at 0 udp Temp high 81/80 cleared"}},
        {"firing again before acknowledged reuses the record",
         kHigh80,
         {T(0ms, 81), T(10ms, 70), T(20ms, 81)},
         {"#1 at 0 udp Temp high 81/80 active +1"}},
        {"firing again after acknowledged is a new record",
         kHigh80,
         {T(0ms, 81), T(10ms, 70), Ack(1), T(20ms, 82)},
         {"#1 at 0 udp Temp high 81/80 cleared acked", "#2 at 20 udp Temp high 82/80 active"}},
        {"acknowledging an active alarm keeps it active and raises nothing more",
         kHigh80,
         {T(0ms, 81), Ack(1), T(10ms, 85), T(20ms, 90)},
         {"#1 at 0 udp Temp high 81/80 active acked"}},
        {"acknowledging an unknown id changes nothing",
         kHigh80,
         {T(0ms, 81), Ack(7)},
         {"#1 at 0 udp Temp high 81/80 active"}},
        {"links are watched apart",
         kHigh80,
         {T(0ms, 81, RecordLink::Serial), T(10ms, 81, RecordLink::Udp),
          T(20ms, 70, RecordLink::Serial)},
         {"#1 at 0 serial Temp high 81/80 cleared", "#2 at 10 udp Temp high 81/80 active"}},
        {"NaN changes nothing",
         kHigh80,
         {T(0ms, 81), T(10ms, std::numeric_limits<double>::quiet_NaN()), T(20ms, 81)},
         {"#1 at 0 udp Temp high 81/80 active"}},
        {"stale fires and clears when live again",
         {},
         {LinkTo(0ms, LinkState::Waiting), LinkTo(100ms, LinkState::Live),
          LinkTo(1200ms, LinkState::Stale), LinkTo(1200ms, LinkState::Stale),
          LinkTo(1500ms, LinkState::Live)},
         {"#1 at 1200 udp stale cleared"}},
        {"lost after stale: stale clears, lost fires",
         {},
         {LinkTo(0ms, LinkState::Live), LinkTo(100ms, LinkState::Stale),
          LinkTo(200ms, LinkState::Lost, RecordLink::Udp)},
         {"#1 at 100 udp stale cleared", "#2 at 200 udp lost active"}},
        {"lost on the serial link only",
         {},
         {LinkTo(0ms, LinkState::Live, RecordLink::Serial),
          LinkTo(50ms, LinkState::Lost, RecordLink::Serial),
          LinkTo(60ms, LinkState::Closed, RecordLink::Udp)},
         {"#1 at 50 serial lost active"}},
        {"stale turned off in the map",
         {},
         {LinkTo(0ms, LinkState::Live), LinkTo(100ms, LinkState::Stale),
          LinkTo(200ms, LinkState::Lost)},
         {"#1 at 200 udp lost active"},
         {false, true}},
        {"stale going on and off before acknowledged: one record",
         {},
         {LinkTo(0ms, LinkState::Stale), LinkTo(10ms, LinkState::Live),
          LinkTo(20ms, LinkState::Stale), LinkTo(30ms, LinkState::Live)},
         {"#1 at 0 udp stale cleared +1"}},
        {"acknowledge all",
         kHigh80,
         {T(0ms, 81), LinkTo(5ms, LinkState::Lost), kAckAll},
         {"#1 at 0 udp Temp high 81/80 active acked", "#2 at 5 udp lost active acked"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh alarms for each row, so ids start again at 1 and no latched record carries over
        // from the row before.
        Alarms alarms(MapWith(row.limits, row.links));
        Play(alarms, row.events);
        EXPECT_EQ(Described(alarms), row.expected);
    }
}

// The link loss comes after the channel alarm, so it is record 2 and the newest.
TEST(Alarms, QueriesCountTheUnacknowledgedAndNameTheNewest) {
    Alarms alarms(MapWith(kHigh80));
    // The pointer is null while no alarm has fired, so callers must check it before use.
    EXPECT_EQ(alarms.Newest(), nullptr);
    EXPECT_EQ(alarms.UnacknowledgedCount(), 0U);
    const std::uint64_t before = alarms.Revision();
    Play(alarms, {T(0ms, 81), LinkTo(5ms, LinkState::Lost)});
    EXPECT_GT(alarms.Revision(), before);
    EXPECT_EQ(alarms.UnacknowledgedCount(), 2U);
    ASSERT_NE(alarms.Newest(), nullptr);
    EXPECT_EQ(alarms.Newest()->limit, AlarmLimit::Lost);
    EXPECT_TRUE(alarms.Acknowledge(2));
    // Acknowledging the same id twice returns false the second time, since nothing is left to
    // change.
    EXPECT_FALSE(alarms.Acknowledge(2));
    EXPECT_EQ(alarms.UnacknowledgedCount(), 1U);
    // Read after the acknowledgement, so that the comparison below measures the next frame alone.
    const std::uint64_t quiet = alarms.Revision();
    Play(alarms, {T(10ms, 85)}); // still active: nothing new
    EXPECT_EQ(alarms.Revision(), quiet);
}

// A reading going one count to and fro across the limit on every frame, with the operator
// acknowledging every alarm at once: at most one alarm per minimum duration, whatever the
// hysteresis.
TEST(Alarms, DitheringAcrossALimitDoesNotNag) {
    constexpr double kCount = 0.01;
    constexpr Ms kMinDuration{1000};
    constexpr Ms kFrame{10};
    constexpr Ms kRun{10'000};
    // Half a count already suffices: with 0.005 the alarm clears at 79.995, which the lower
    // reading of 80.0 does not reach. With 0 the alarm's wait is dropped on every second frame,
    // long before 1000 ms have passed.
    for (double hysteresis : {0.0, kCount / 2, kCount, 3 * kCount}) {
        SCOPED_TRACE("hysteresis " + std::to_string(hysteresis));
        Alarms alarms(MapWith({std::nullopt, 80.0, hysteresis, kMinDuration}));
        for (Ms t{0}; t < kRun; t += kFrame) {
            // Dividing two durations gives a plain frame number: even frames read 80.01, odd ones
            // exactly 80, which counts as inside.
            const bool above = (t / kFrame) % 2 == 0;
            alarms.Frame(RecordLink::Udp, 'T', above ? 80.0 + kCount : 80.0, At(t));
            // Acknowledging after every frame makes any later firing a new record instead of a
            // repeat, so the size of the list is the number of alarms the operator would have
            // seen.
            alarms.AcknowledgeAll();
        }
        // 10,000 / 1000 gives at most ten alarms for the run.
        EXPECT_LE(alarms.List().size(), static_cast<std::size_t>(kRun / kMinDuration));
        // With any hysteresis the value at the limit is not back inside: one alarm. Without,
        // it never stays beyond for the minimum duration.
        EXPECT_EQ(alarms.List().size(), hysteresis > 0.0 ? 1U : 0U);
    }
}

// With neither hysteresis nor a wait, each even frame (80.01) fires and each odd one (80.0)
// clears. The 100 frames give 50 firings: the first makes the record and the other 49 are its
// repeats.
TEST(Alarms, WithoutMinimumDurationDitheringKeepsOneRecordUntilAcknowledged) {
    Alarms alarms(MapWith({std::nullopt, 80.0, 0.0, Ms{0}}));
    for (int i = 0; i < 100; ++i)
        alarms.Frame(RecordLink::Udp, 'T', i % 2 ? 80.0 : 80.01, At(Ms{10 * i}));
    // Stops the test here on a wrong size, as the next line indexes the list.
    ASSERT_EQ(alarms.List().size(), 1U);
    EXPECT_EQ(alarms.List()[0].repeats, 49U);
    EXPECT_EQ(alarms.UnacknowledgedCount(), 1U);
}

// Replaying the same frames with AdvanceTo called at other moments raises the same alarms.
TEST(Alarms, SameFramesSameAlarmsHoweverOftenTimeIsAdvanced) {
    // Two channels with different waits, 300 ms for 'T' and 100 ms for 'I', so that their waits
    // run at the same time and end at different moments.
    ChannelMap map = MapWith({std::nullopt, 80.0, 1.0, Ms{300}});
    ChannelSettings& current = *map.Find('I');
    current.high = 1000.0;
    current.minDuration = Ms{100};
    // Plays the same three seconds into new alarms. The argument is how often AdvanceTo is called
    // between frames; 0 means not at all, so waits are then found to have ended by later frames
    // alone.
    const auto play = [&map](Ms advanceEvery) {
        Alarms alarms(map);
        for (Ms t{0}; t < 3000ms; t += 20ms) {
            // A ramp from 70 that rises 0.4 per frame and falls back each second. It first passes
            // 80 at 520 ms with 80.4, so the 300 ms wait ends at 820 ms, before the fall clears
            // the alarm.
            const double temp = 70.0 + static_cast<double>(t.count() % 1000) / 50.0;
            // Alternates 400 ms at 100 with 400 ms at 1200, above the limit of 1000 for longer
            // than the 100 ms wait.
            const double amps = (t.count() / 400) % 2 ? 1200.0 : 100.0;
            alarms.Frame(RecordLink::Udp, 'T', temp, At(t));
            // The three calls of a step are at t, t + 5 ms and t + 10 ms, all before the next step
            // at t + 20 ms, so time does not run backwards.
            alarms.Frame(RecordLink::Udp, 'I', amps, At(t + 5ms));
            if (advanceEvery.count() && t.count() % advanceEvery.count() == 0)
                alarms.AdvanceTo(At(t + 10ms));
        }
        return Described(alarms);
    };
    const std::vector<std::string> never = play(Ms{0});
    // Without this check the comparisons below would also pass if no run raised an alarm.
    EXPECT_FALSE(never.empty());
    EXPECT_EQ(play(Ms{20}), never);
    EXPECT_EQ(play(Ms{260}), never);
}

TEST(Alarms, ChangedLimitsTakeEffect) {
    Alarms alarms(MapWith(kHigh80));
    Play(alarms, {T(0ms, 81)});
    // Taking the limit away clears the active alarm at once, without waiting for a frame, but its
    // record stays in the list.
    alarms.SetChannelMap(MapWith({}));
    EXPECT_EQ(Described(alarms), (std::vector<std::string>{"#1 at 0 udp Temp high 81/80 cleared"}));
    Play(alarms, {T(10ms, 1000)});
    EXPECT_EQ(alarms.List().size(), 1U);
    // The firing under the new limit of 50 gets a record of its own, although the first was not
    // acknowledged. Under an unchanged map it would have been counted as a repeat.
    alarms.SetChannelMap(MapWith({std::nullopt, 50.0, 0.0, Ms{0}}));
    Play(alarms, {T(20ms, 60)});
    EXPECT_EQ(Described(alarms), (std::vector<std::string>{"#1 at 0 udp Temp high 81/80 cleared",
                                                           "#2 at 20 udp Temp high 60/50 active"}));
}

TEST(Alarms, LinkAlarmTurnedOffClears) {
    Alarms alarms(MapWith({}));
    Play(alarms, {LinkTo(0ms, LinkState::Stale)});
    // Stale is turned off while its alarm is active. The alarm clears with no link event needed.
    alarms.SetChannelMap(MapWith({}, {false, true}));
    EXPECT_EQ(Described(alarms), (std::vector<std::string>{"#1 at 0 udp stale cleared"}));
}

TEST(Alarms, TheListIsBounded) {
    Alarms alarms(MapWith(kHigh80));
    // Each pass fires, clears and acknowledges, so it leaves one record of its own and the list is
    // pushed ten past its bound.
    for (std::size_t i = 0; i < Alarms::kMaxRecords + 10; ++i) {
        alarms.Frame(RecordLink::Udp, 'T', 90.0, At(Ms{20 * i}));
        alarms.Frame(RecordLink::Udp, 'T', 10.0, At(Ms{20 * i + 10}));
        alarms.AcknowledgeAll();
    }
    // The time must lie after the loop's last frame, at 20 ms a pass, to count as later.
    alarms.Frame(RecordLink::Udp, 'T', 90.0, At(Ms{100'000'000})); // one left active, unacked
    EXPECT_EQ(alarms.List().size(), Alarms::kMaxRecords);
    // Ids go on counting when old records leave: kMaxRecords + 10 from the loop and one more here.
    // The newest record, still unacknowledged, is among those kept.
    EXPECT_EQ(alarms.List().back().id, Alarms::kMaxRecords + 11);
    EXPECT_EQ(alarms.UnacknowledgedCount(), 1U);
}

// Each firing counts once, a firing again of a latched record too, and the count never goes
// back when records with repeats leave the bounded list.
TEST(Alarms, FiresCountEveryFiringPastTheBound) {
    // No hysteresis and no wait, so every 90 fires at once and every 10 clears, ready for the next
    // firing.
    Alarms alarms(MapWith({std::nullopt, 80.0, 0.0, Ms{0}}));
    std::uint64_t expected = 0;
    Ms t{0};
    // Moves the shared clock on by 20 ms and ends with the alarm cleared; left active, the next
    // call's 90 would not count as a firing.
    const auto fire = [&] {
        alarms.Frame(RecordLink::Udp, 'T', 90.0, At(t += 10ms));
        EXPECT_EQ(alarms.Fires(), ++expected);
        alarms.Frame(RecordLink::Udp, 'T', 10.0, At(t += 10ms));
    };
    for (int i = 0; i < 5; ++i)
        fire(); // one record, fired again four times
    ASSERT_EQ(alarms.List().front().repeats, 4U);
    for (std::size_t i = 0; i < Alarms::kMaxRecords + 5; ++i) {
        // Acknowledging first makes the coming firing a new record. Together with the five firings
        // above, the total reaches kMaxRecords + 10, more than the records still listed can
        // account for.
        alarms.AcknowledgeAll();
        fire();
    }
    EXPECT_EQ(alarms.List().size(), Alarms::kMaxRecords);
    EXPECT_GT(alarms.List().front().id, 1U) << "the record with repeats left";
    EXPECT_EQ(alarms.Fires(), expected);
}

// V's preset alarm follows the low-battery warning reading for reading: the same readings
// and thresholds (set through the battery settings) leave the alarm active exactly when the
// warning is low.
TEST(Alarms, BatteryPresetBehavesAsTheLowBatteryWarning) {
    constexpr double kFactor = kDefaultBatteryFactor;
    // One raw reading with the warning threshold in force when it arrives, so a sequence can
    // change the threshold midway.
    struct Reading {
        std::int32_t raw;
        double threshold;
    };
    struct Sequence {
        const char* name;
        std::vector<Reading> readings;
    };
    // 11.0 V is about 2818.4 counts; 11.1 V about 2844.0.
    const std::vector<Sequence> sequences = {
        {"above", {{3180, 11.0}, {3000, 11.0}}},
        {"hovering a count either side of the threshold",
         {{2819, 11.0},
          {2818, 11.0},
          {2819, 11.0},
          {2818, 11.0},
          {2843, 11.0},
          {2844, 11.0},
          {2818, 11.0}}},
        {"threshold 0 while low turns it off", {{2700, 11.0}, {2700, 0.0}, {100, 0.0}}},
        {"threshold raised above the voltage", {{2900, 11.0}, {2900, 12.0}}},
        {"threshold lowered: normal only past the new hysteresis",
         {{2790, 11.0}, {2790, 10.85}, {2805, 10.85}, {2810, 10.85}}},
        {"negative threshold is off", {{2700, 11.0}, {2700, -1.0}}},
        {"warning on again", {{100, 0.0}, {100, 11.0}}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        BatteryWarning warning;
        // Starts from the first reading's threshold, so the alarms are not built with limits the
        // sequence does not use.
        ChannelMap map = ChannelMap::Defaults(kFactor, sequence.readings.front().threshold);
        Alarms alarms(map);
        Ms t{0};
        for (const Reading& reading : sequence.readings) {
            SCOPED_TRACE("raw " + std::to_string(reading.raw));
            // The settings change the local map only; SetChannelMap has to hand it over before the
            // frame, or the alarm would judge this reading by the previous threshold.
            ApplyBatterySettings(map, kFactor, reading.threshold);
            alarms.SetChannelMap(map);
            // Converted once and given to both sides, so a difference cannot come from rounding.
            // At a threshold of 11.0 V, 2819 counts lie just above it and 2818 just below.
            const double volts = map.Find('V')->Shown(reading.raw);
            warning.Update(volts, reading.threshold);
            alarms.Frame(RecordLink::Serial, 'V', volts, At(t += 50ms));
            // Looked up again for every reading, since it is null until the first firing and later
            // firings may add records.
            const AlarmRecord* newest = alarms.Newest();
            // No alarm yet and a cleared alarm both count as not low. This is compared after every
            // reading, not just at the end of a sequence.
            EXPECT_EQ(newest && newest->active, warning.IsLow());
            if (newest) {
                EXPECT_EQ(newest->limit, AlarmLimit::Low);
                EXPECT_EQ(newest->channelName, "Battery");
            }
        }
    }
}

// Whoever writes alarms down as they happen (the MCAP export) hears each change once, with its
// time: a firing with its value, a firing again of the latched record, a clearing, and a
// clearing by a new map at the latest time the alarms were given.
TEST(Alarms, TheListenerHearsEachChangeAtItsTime) {
    Alarms alarms(MapWith(kHigh80Held, {false, false}));
    std::vector<std::string> heard;
    // Set before the first event so that no change is missed. Each record is turned into text
    // inside the call because its repeats can change later.
    alarms.SetListener(
        [&](AlarmChange change, const AlarmRecord& r, Alarms::TimePoint time, double value) {
            heard.push_back(std::string(change == AlarmChange::Fired ? "fired #" : "cleared #") +
                            std::to_string(r.id) + " at " +
                            std::to_string(std::chrono::duration_cast<Ms>(time - kStart).count()) +
                            " value " + std::to_string(static_cast<int>(value)) + " repeats " +
                            std::to_string(r.repeats));
        });
    // The first wait ends at 0 + 500 ms and is reported when the 600 ms frame arrives, with the
    // held 90 rather than 95. The second starts at 800 ms and ends at 1300 ms, reported by the
    // advance to 2000 ms; as record 1 was not acknowledged, it fires again with one repeat.
    Play(alarms, {T(0ms, 90), T(600ms, 95), T(700ms, 70), T(800ms, 99), Advance(2000ms)});
    // SetChannelMap is given no time, so the clearing it causes carries 2000 ms from the advance
    // before it.
    alarms.SetChannelMap(MapWith({}, {false, false}));
    // A clearing reports 0 as its value, not the reading that caused it: the frame at 700 ms was
    // 70.
    EXPECT_EQ(heard, (std::vector<std::string>{"fired #1 at 500 value 90 repeats 0",
                                               "cleared #1 at 700 value 0 repeats 0",
                                               "fired #1 at 1300 value 99 repeats 1",
                                               "cleared #1 at 2000 value 0 repeats 1"}));
}

} // namespace alarms_test
} // namespace torvane
