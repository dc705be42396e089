// Link health on a clock of plain time points: the state a sequence of events leaves, the
// rates over the sliding second and the last frame's age.
#include "channels/link_health.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace torvane {
namespace link_health_test {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// Far from the clock's epoch, on a tenth of a second, so "at 100 ms" starts a tenth.
const LinkHealth::TimePoint kStart = LinkHealth::TimePoint(1000s);

// Times are passed in rather than read from a clock, so a test can span minutes without waiting
// and hit a boundary to the millisecond.
LinkHealth::TimePoint At(Ms offset) {
    return kStart + offset;
}

// One call on a LinkHealth, kept as data so that a row can list a whole history. Only Chunk uses
// bytes and frames.
struct Event {
    enum Kind { Open, Close, Lose, Chunk } kind;
    // Close and Lose leave this at zero and it is not read for them, as Closed() and Lost() take
    // no time.
    Ms at{0};
    std::size_t bytes = 0;
    std::size_t frames = 0;
};

Event Open(Ms at) {
    return {Event::Open, at};
}
Event Chunk(Ms at, std::size_t bytes, std::size_t frames) {
    return {Event::Chunk, at, bytes, frames};
}
// Constants suffice here, since these two events have nothing to vary.
const Event kClose{Event::Close};
const Event kLose{Event::Lose};

// Opened at 0, then a chunk of one byte holding one frame every 50 ms, up to `last`.
std::vector<Event> OneFrameEvery50Ms(Ms last) {
    std::vector<Event> events = {Open(0ms)};
    // The end is included: 1050 ms gives 22 chunks, at 0, 50 and so on to 1050. Read at 1050 ms,
    // the two from 1000 ms on lie in the tenth still filling, which leaves the 20 that the rate
    // row expects.
    for (Ms at = 0ms; at <= last; at += 50ms)
        events.push_back(Chunk(at, 1, 1));
    return events;
}

// The events are replayed in order, then the figures are read once at `now` and compared with the
// remaining fields.
struct Row {
    const char* name;
    std::vector<Event> events;
    Ms now;
    LinkState state;
    std::uint64_t framesPerSecond;
    std::uint64_t bytesPerSecond;
    // Empty means no frame has come at all. Closing and reopening do not clear it, so a Waiting
    // link can still show an age.
    std::optional<Ms> lastFrameAge;
};

void ExpectRows(const std::vector<Row>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh object for each row keeps one history from leaking into the next.
        LinkHealth health;
        for (const Event& event : row.events) {
            switch (event.kind) {
            case Event::Open:
                health.Opened(At(event.at));
                break;
            case Event::Close:
                health.Closed();
                break;
            case Event::Lose:
                health.Lost();
                break;
            case Event::Chunk:
                health.Received(At(event.at), event.bytes, event.frames);
                break;
            }
        }
        const LinkHealthFigures figures = health.Figures(At(row.now));
        EXPECT_EQ(figures.state, row.state);
        EXPECT_EQ(figures.framesPerSecond, row.framesPerSecond);
        EXPECT_EQ(figures.bytesPerSecond, row.bytesPerSecond);
        EXPECT_EQ(figures.lastFrameAge, row.lastFrameAge);
    }
}

// The stale limit is inclusive: a frame at 100 ms is 1000 ms old at 1100 and still Live, but Stale
// at 1101. Only a link that has had a frame since opening goes stale; without one it stays Waiting
// even after a minute. Rates run separately from the state, so at 150 ms a link is Live with zero
// rates because its frame's tenth is not over.
TEST(LinkHealth, States) {
    ExpectRows({
        {"new link", {}, 0ms, LinkState::Closed, 0, 0, std::nullopt},
        {"opened, no frame yet", {Open(0ms)}, 10ms, LinkState::Waiting, 0, 0, std::nullopt},
        {"opened a minute ago, still no frame",
         {Open(0ms)},
         60000ms,
         LinkState::Waiting,
         0,
         0,
         std::nullopt},
        {"bytes without a frame keep it waiting",
         {Open(0ms), Chunk(100ms, 7, 0)},
         250ms,
         LinkState::Waiting,
         0,
         7,
         std::nullopt},
        {"a frame makes it live",
         {Open(0ms), Chunk(100ms, 9, 1)},
         150ms,
         LinkState::Live,
         0,
         0,
         50ms},
        {"silent for exactly the stale time: still live",
         {Open(0ms), Chunk(100ms, 9, 1)},
         1100ms,
         LinkState::Live,
         1,
         9,
         1000ms},
        {"silent for longer: stale",
         {Open(0ms), Chunk(100ms, 9, 1)},
         1101ms,
         LinkState::Stale,
         1,
         9,
         1001ms},
        {"a frame after stale makes it live again",
         {Open(0ms), Chunk(100ms, 9, 1), Chunk(3000ms, 9, 1)},
         3100ms,
         LinkState::Live,
         1,
         9,
         100ms},
        {"reopened: waiting again, the old frame's age stays",
         {Open(0ms), Chunk(100ms, 9, 1), kClose, Open(200ms)},
         300ms,
         LinkState::Waiting,
         1,
         9,
         200ms},
        {"closed", {Open(0ms), Chunk(100ms, 9, 1), kClose}, 200ms, LinkState::Closed, 1, 9, 100ms},
        {"lost", {Open(0ms), Chunk(100ms, 9, 1), kLose}, 200ms, LinkState::Lost, 1, 9, 100ms},
        {"lost, then opened again",
         {Open(0ms), kLose, Open(500ms)},
         600ms,
         LinkState::Waiting,
         0,
         0,
         std::nullopt},
        {"frames while closed count, but change no state",
         {Chunk(100ms, 9, 1)},
         200ms,
         LinkState::Closed,
         1,
         9,
         100ms},
        {"frames while lost leave it lost",
         {Open(0ms), kLose, Chunk(100ms, 9, 1)},
         200ms,
         LinkState::Lost,
         1,
         9,
         100ms},
        {"a frame before opening does not make it live",
         {Chunk(100ms, 9, 1), Open(200ms)},
         300ms,
         LinkState::Waiting,
         1,
         9,
         200ms},
    });
}

// The rates sum the ten whole tenths before the one holding `now`. At 1099 ms these are tenths 0
// to 9, so the chunk at 0 ms counts; at 1100 they are 1 to 10 and it drops out. Times 1100 ms
// apart share a slot, so old counts must be cleared on reuse, or the ring row would read 109 bytes
// instead of 9. In the last row the chunk stamped 300 ms is counted in tenth 5, as its own tenth 3
// has left the window by 1450 ms.
TEST(LinkHealth, RatesOverTheSlidingSecond) {
    ExpectRows({
        {"the tenth still filling is not counted yet",
         {Open(0ms), Chunk(100ms, 9, 1), Chunk(150ms, 18, 2), Chunk(199ms, 5, 0)},
         199ms,
         LinkState::Live,
         0,
         0,
         49ms},
        {"once it is over, its chunks add up",
         {Open(0ms), Chunk(100ms, 9, 1), Chunk(150ms, 18, 2), Chunk(199ms, 5, 0)},
         200ms,
         LinkState::Live,
         3,
         32,
         50ms},
        {"clock not advancing: every chunk counts",
         {Open(0ms), Chunk(100ms, 9, 1), Chunk(100ms, 9, 1), Chunk(100ms, 9, 1)},
         200ms,
         LinkState::Live,
         3,
         27,
         100ms},
        {"a chunk in the tenth ten before now's counts",
         {Open(0ms), Chunk(0ms, 9, 1), Chunk(950ms, 18, 2)},
         1099ms,
         LinkState::Live,
         3,
         27,
         149ms},
        {"one tenth further it has left the window",
         {Open(0ms), Chunk(0ms, 9, 1), Chunk(950ms, 18, 2)},
         1100ms,
         LinkState::Live,
         2,
         18,
         150ms},
        {"a full second of chunks, one per 50 ms", OneFrameEvery50Ms(1050ms), 1050ms,
         LinkState::Live, 20, 20, 0ms},
        {"silent for two seconds shows nothing per second",
         {Open(0ms), Chunk(100ms, 9, 1)},
         2100ms,
         LinkState::Stale,
         0,
         0,
         2000ms},
        {"after a long gap, a slot's old tenth is not added",
         {Open(0ms), Chunk(0ms, 100, 10), Chunk(5500ms, 9, 1)},
         5600ms,
         LinkState::Live,
         1,
         9,
         100ms},
        {"after exactly a ring of slots, the same slot starts afresh",
         {Open(0ms), Chunk(0ms, 100, 10), Chunk(1100ms, 9, 1)},
         1200ms,
         LinkState::Live,
         1,
         9,
         100ms},
        {"a chunk stamped before the latest tenth counts in it",
         {Open(0ms), Chunk(500ms, 9, 1), Chunk(300ms, 9, 1)},
         1450ms,
         LinkState::Live,
         2,
         18,
         950ms},
    });
}

// A steady sender read at any moment shows its rate exactly, whatever the phase of its sends
// against the tenths: the second counted is always a whole one.
TEST(LinkHealth, ASteadyRateReadsExactlyAtEveryMoment) {
    // In each row period times perSecond is 1000 ms. That makes the expected rate exact, since any
    // whole second then holds the same number of sends wherever it starts.
    struct Rate {
        const char* name;
        Ms period;
        Ms phase; // of the first send after opening
        std::uint64_t perSecond;
    };
    const Rate rates[] = {
        {"20 a second, on the tenths", 50ms, 0ms, 20},
        {"20 a second, just before the tenths", 50ms, 49ms, 20},
        {"20 a second, between", 50ms, 17ms, 20},
        {"10 a second, late in each tenth", 100ms, 93ms, 10},
        {"50 a second", 20ms, 3ms, 50},
        {"4 a second", 250ms, 120ms, 4},
        {"1000 a second", 1ms, 0ms, 1000},
    };
    for (const Rate& rate : rates) {
        SCOPED_TRACE(rate.name);
        LinkHealth health;
        health.Opened(At(0ms));
        // Time of the next send still to be fed, carried across the steps of the loop below.
        Ms next = rate.phase;
        // Read every 7 ms for three seconds, once the first whole second is over.
        for (Ms now = 0ms; now < 4000ms; now += 1ms) {
            // Feeds the sends due up to and including `now` before the figures are read, so that
            // LinkHealth sees events in time order.
            for (; next <= now; next += rate.period)
                health.Received(At(next), 10, 1);
            // 7 shares no factor with 100, so the readings move through every millisecond position
            // within a tenth instead of hitting the same few. The first one falls at 1106 ms.
            if (now >= 1100ms && now.count() % 7 == 0) {
                const LinkHealthFigures figures = health.Figures(At(now));
                // ASSERT ends the test at the first wrong reading; a broken window would otherwise
                // report hundreds of them for each rate.
                ASSERT_EQ(figures.framesPerSecond, rate.perSecond) << "at " << now.count() << " ms";
                ASSERT_EQ(figures.bytesPerSecond, 10 * rate.perSecond);
            }
        }
    }
}

TEST(LinkHealth, StaleAfterIsSettable) {
    LinkHealth health;
    // The boundary rows in the States test rest on this default of one second.
    EXPECT_EQ(health.StaleAfter(), 1s);
    health.SetStaleAfter(200ms);
    health.Opened(At(0ms));
    health.Received(At(100ms), 9, 1);
    // The limit stays inclusive with a set value: the frame came at 100 ms, so 300 is exactly 200
    // ms later and still Live, and 301 is Stale.
    EXPECT_EQ(health.Figures(At(300ms)).state, LinkState::Live);
    EXPECT_EQ(health.Figures(At(301ms)).state, LinkState::Stale);
}

TEST(LinkHealth, OpenForCountsFromOpening) {
    LinkHealth health;
    // A link that was not opened has no duration at all, which is kept apart from a duration of
    // zero.
    EXPECT_EQ(health.Figures(At(0ms)).openFor, std::nullopt);
    health.Opened(At(100ms));
    EXPECT_EQ(health.Figures(At(350ms)).openFor, Ms(250));
    health.Lost();
    // Losing the link clears the duration instead of freezing it at the 300 ms reached by then.
    EXPECT_EQ(health.Figures(At(400ms)).openFor, std::nullopt);
}

} // namespace link_health_test
} // namespace torvane
