// The per channel and link figures of the "Channels" page: discovery order, the last value,
// frames per second over the last whole second, the age, and characters that are no channel.
#include "channels/channel_activity.h"

#include <gtest/gtest.h>

namespace torvane {
namespace channel_activity_test {

using namespace std::chrono_literals;
using TimePoint = ChannelActivity::TimePoint;

// An hour after the clock's epoch, so the stamps and reads up to 10 s earlier used below stay
// positive. It is also a whole number of tenths of a second, which the frame rate rows rely on.
const TimePoint kStart{std::chrono::hours(1)};

TEST(ChannelActivity, ListsEachChannelAndLinkInTheMapsOrderAsTheyArrive) {
    ChannelActivity activity;
    EXPECT_TRUE(activity.Figures(kStart).empty());
    // The frames arrive as g, V over UDP, V over serial, and are expected back as V serial, V UDP,
    // g: upper case before lower, and serial before UDP within a letter. An order of arrival would
    // fail.
    activity.Seen(RecordLink::Udp, 'g', 1, 0, kStart);
    activity.Seen(RecordLink::Udp, 'V', 2, 0, kStart);
    activity.Seen(RecordLink::Serial, 'V', 3, 7, kStart);
    activity.Seen(RecordLink::Udp, 'A', 4, 0, kStart); // no channel letter
    activity.Seen(RecordLink::Udp, '\0', 4, 0, kStart);
    const auto figures = activity.Figures(kStart);
    // An ASSERT, since the indexing below would run past the end if fewer entries came back. The
    // letter A and the zero character must leave no entry at all.
    ASSERT_EQ(figures.size(), 3u);
    EXPECT_EQ(activity.Count(), 3u);
    EXPECT_EQ(figures[0].letter, 'V');
    EXPECT_EQ(figures[0].link, RecordLink::Serial);
    // Both V entries keep their own value and marker; the serial one must not show the 2 that came
    // over UDP.
    EXPECT_EQ(figures[0].raw, 3);
    EXPECT_EQ(figures[0].marker, 7);
    EXPECT_EQ(figures[1].letter, 'V');
    EXPECT_EQ(figures[1].link, RecordLink::Udp);
    EXPECT_EQ(figures[2].letter, 'g');
}

TEST(ChannelActivity, CountsFramesOverTheLastSecondAndTheAgeOfTheLast) {
    struct Row {
        const char* name;
        std::chrono::milliseconds readAfter; // after the last of 20 frames 50 ms apart
        std::uint64_t framesPerSecond;
    };
    // The frames lie at 0, 50, ... 950 ms, two to each tenth. Read at 950 ms, the tenth from 900
    // is still open and its two frames are left out, giving 18. At 1000 ms all 20 count; at 1500
    // ms the window starts at 500 and holds 10; at 2000 ms it starts at 1000 and holds none.
    const Row rows[] = {
        {"at once: the tenth still filling is not counted yet", 0ms, 18},
        {"once that tenth is over: the last second holds them all", 50ms, 20},
        {"half a second on: the first half have left", 550ms, 10},
        {"a whole second after the last tenth: none", 1050ms, 0},
        {"long after: none", 1h, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChannelActivity activity;
        TimePoint time = kStart;
        for (int i = 0; i < 20; ++i, time += 50ms)
            activity.Seen(RecordLink::Udp, 'T', i, 0, time);
        // The loop has already stepped time once past the last frame, so that step is taken back.
        const TimePoint last = time - 50ms;
        const auto figures = activity.Figures(last + row.readAfter);
        ASSERT_EQ(figures.size(), 1u);
        EXPECT_EQ(figures[0].framesPerSecond, row.framesPerSecond);
        // The total does not fall as frames leave the window, and the last value stays however old
        // it is.
        EXPECT_EQ(figures[0].frames, 20u);
        EXPECT_EQ(figures[0].raw, 19);
        EXPECT_EQ(figures[0].age, row.readAfter);
    }
}

TEST(ChannelActivity, AFrameStampedEarlierNeitherMakesTheAgeNegativeNorOlder) {
    ChannelActivity activity;
    activity.Seen(RecordLink::Serial, 'M', 1, 0, kStart);
    activity.Seen(RecordLink::Serial, 'M', 2, 0, kStart - 5s);
    // Reading the clock 10 s before the newest stamp gives an age of 0, not a negative one.
    EXPECT_EQ(activity.Figures(kStart - 10s)[0].age, 0s);
    // Age runs from the latest stamp, not from the last arrival: 1 s after kStart, where the frame
    // stamped 5 s early would give 6 s.
    EXPECT_EQ(activity.Figures(kStart + 1s)[0].age, 1s);
    EXPECT_EQ(activity.Figures(kStart + 1s)[0].raw, 2); // the last to come, whatever its time
}

} // namespace channel_activity_test
} // namespace torvane
