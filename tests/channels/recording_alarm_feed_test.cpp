// A recording's alarms as its frames alone time them: a link goes stale at its last frame plus
// the stale time, however late the next look comes, and every firing and clearing reaches the
// alarms' listener in time order with the time it happened. Each row's changes are compared as
// text.
#include "channels/recording_alarm_feed.h"

#include "channels/channel_map_file.h"
#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace torvane {
namespace recording_alarm_feed_test {

using torvane::testing::PrintTo;
using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

const Alarms::TimePoint kStart = Alarms::TimePoint(1000s);

struct Event {
    Ms at{0};
    RecordLink link = RecordLink::Udp;
    char letter = '\0'; // '\0': AdvanceTo
    std::int32_t raw = 0;
};

Event F(Ms at, char letter, std::int32_t raw, RecordLink link = RecordLink::Udp) {
    return {at, link, letter, raw};
}
Event Advance(Ms at) {
    return {at};
}

struct FeedCase {
    std::string name;
    std::string channelsIni; // over the defaults; "[alarms]\nlost=no" and such
    std::vector<Event> events;
    // "<fired|cleared> #id at <ms> <link> <channel or stale/lost> [value] [+repeats]"
    std::vector<std::string> changes;
};

std::string Describe(AlarmChange change, const AlarmRecord& r, Alarms::TimePoint time,
                     double value) {
    static const char* const kLimits[] = {"low", "high", "stale", "lost"};
    std::string text = change == AlarmChange::Fired ? "fired #" : "cleared #";
    text += std::to_string(r.id) + " at " +
            std::to_string(std::chrono::duration_cast<Ms>(time - kStart).count()) +
            (r.link == RecordLink::Udp ? " udp " : " serial ") +
            (r.letter ? r.channelName + " " : std::string()) + kLimits[static_cast<int>(r.limit)];
    if (change == AlarmChange::Fired && r.letter) {
        char number[32];
        std::snprintf(number, sizeof number, " %g", value);
        text += number;
    }
    if (r.repeats)
        text += " +" + std::to_string(r.repeats);
    return text;
}

class RecordingAlarmFeedTest : public ::testing::TestWithParam<FeedCase> {};

TEST_P(RecordingAlarmFeedTest, TimesEveryChangeByTheRecording) {
    Alarms alarms(ReadChannelMap(GetParam().channelsIni, ChannelMap::Defaults()).map);
    std::vector<std::string> changes;
    alarms.SetListener(
        [&](AlarmChange change, const AlarmRecord& record, Alarms::TimePoint time, double value) {
            changes.push_back(Describe(change, record, time, value));
        });
    RecordingAlarmFeed feed(alarms, 1s, kStart);
    for (const Event& e : GetParam().events) {
        if (e.letter)
            feed.Frame(e.link, e.letter, e.raw, kStart + e.at);
        else
            feed.AdvanceTo(kStart + e.at);
    }
    EXPECT_EQ(changes, GetParam().changes);
}

const std::string kTempHigh = "[T]\nname=Temp\nhigh=80\nhysteresis=2\nmin_duration_ms=500\n";

INSTANTIATE_TEST_SUITE_P(
    Recordings, RecordingAlarmFeedTest,
    ::testing::Values(
        FeedCase{"AQuietLinkIsStaleFromItsLastFramePlusTheStaleTime",
                 "",
                 {F(0ms, 'M', 1), F(100ms, 'M', 2), Advance(3000ms)},
                 {"fired #1 at 1100 udp stale"}},
        // A replay as fast as it goes looks seldom; a silence between two looks still counts.
        FeedCase{"ASilenceBetweenTwoLooksIsNotMissed",
                 "",
                 {F(0ms, 'M', 1), F(1500ms, 'M', 2), F(1600ms, 'M', 3)},
                 {"fired #1 at 1000 udp stale", "cleared #1 at 1500 udp stale"}},
        FeedCase{"ASilenceOfTheStaleTimeExactlyIsNotStale",
                 "",
                 {F(0ms, 'M', 1), F(1000ms, 'M', 2), Advance(2000ms)},
                 {}},
        FeedCase{"ALinkWithNoFrameIsWaitingNotStale", "", {Advance(0ms), Advance(60000ms)}, {}},
        FeedCase{"ALinkWithOnlyOtherLettersStillCountsItsFrames",
                 "",
                 {F(0ms, 'A', 1), F(900ms, 'A', 1), Advance(1900ms)},
                 {}},
        FeedCase{"StaleAlarmsOffRaiseNone",
                 "[alarms]\nstale=no\n",
                 {F(0ms, 'M', 1), Advance(5000ms)},
                 {}},
        // The serial link went stale before the value's minimum duration was up, the UDP link
        // after it: ids and messages in the order the changes happened, however late the look.
        FeedCase{"ChangesComeInTimeOrder",
                 kTempHigh,
                 {F(0ms, 'M', 1, RecordLink::Serial), F(400ms, 'T', 81), F(700ms, 'T', 90),
                  Advance(5000ms)},
                 {"fired #1 at 900 udp Temp high 90", "fired #2 at 1000 serial stale",
                  "fired #3 at 1700 udp stale"}},
        FeedCase{"TheValueShownIsTheMapsConversion",
                 "[T]\nscale=0.5\noffset=10\nlow=20\n",
                 {F(0ms, 'T', 30), F(10ms, 'T', 19)},
                 {"fired #1 at 10 udp T low 19.5"}},
        // Latched until acknowledged: a firing again is the same record, counted.
        FeedCase{"AFiringAgainIsToldWithItsRepeat",
                 "[T]\nhigh=80\n[alarms]\nstale=no\n",
                 {F(0ms, 'T', 81), F(10ms, 'T', 70), F(20ms, 'T', 85)},
                 {"fired #1 at 0 udp T high 81", "cleared #1 at 10 udp T high",
                  "fired #1 at 20 udp T high 85 +1"}}),
    torvane::testing::RowName());

} // namespace recording_alarm_feed_test
} // namespace torvane
