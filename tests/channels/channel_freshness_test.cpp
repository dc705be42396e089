// Channel freshness: which channels have gone quiet, on a clock of plain time points.
#include "channels/channel_freshness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace torvane {
namespace channel_freshness_test {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// An arbitrary fixed origin. The rows give times as offsets from it, so nothing depends on the
// real clock or on sleeping.
const ChannelFreshness::Clock::time_point kStart = ChannelFreshness::Clock::time_point(1000s);

TEST(ChannelFreshness, IsStale) {
    struct Seen {
        char channel;
        Ms at;
    };
    struct Row {
        const char* name;
        // Frames are reported in this order before the single question is asked.
        std::vector<Seen> seen;
        char channel;
        Ms now;
        bool expectedStale;
    };
    constexpr Ms kStaleAfter = 1000ms;
    // The limit itself is still fresh: 1100 - 100 is exactly 1000 ms and not stale, 1101 gives
    // 1001 ms and is. In the high byte row, dropping the top bit would merge 0xff with 0x7f, seen
    // 500 ms ago, and hide the stale channel. When now lies before the last frame the difference
    // is -1900 ms, which must not be taken for a long silence.
    const std::vector<Row> rows = {
        {"never seen is not stale", {}, 'V', 5000ms, false},
        {"never seen, though another channel was", {{'M', 0ms}}, 'V', 5000ms, false},
        {"just seen", {{'V', 100ms}}, 'V', 100ms, false},
        {"quiet for exactly the stale time", {{'V', 100ms}}, 'V', 1100ms, false},
        {"quiet for longer", {{'V', 100ms}}, 'V', 1101ms, true},
        {"seen again since", {{'V', 100ms}, {'V', 2000ms}}, 'V', 2500ms, false},
        {"another channel seen since does not help",
         {{'V', 100ms}, {'M', 2000ms}},
         'V',
         2500ms,
         true},
        {"upper and lower case are two channels", {{'v', 100ms}, {'V', 2000ms}}, 'v', 2500ms, true},
        {"a high byte is a channel of its own",
         {{'\xff', 100ms}, {'\x7f', 2000ms}},
         '\xff',
         2500ms,
         true},
        {"channel code 0", {{'\0', 100ms}}, '\0', 1500ms, true},
        {"now before the last frame", {{'V', 2000ms}}, 'V', 100ms, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, or frames of an earlier row would make a "never seen" channel
        // look seen.
        ChannelFreshness freshness;
        for (const Seen& seen : row.seen)
            freshness.Seen(seen.channel, kStart + seen.at);
        EXPECT_EQ(freshness.IsStale(row.channel, kStart + row.now, kStaleAfter), row.expectedStale);
    }
}

} // namespace channel_freshness_test
} // namespace torvane
