// The live stream's JSON: the keys a map gives, the objects a tick gives, and that every
// datagram stays under the limit however many channels with however long names.
#include "channels/stream_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace torvane {
namespace stream_json_test {

using Datagrams = std::vector<std::string>;

// One received value with its time in seconds. Several samples of one letter may go into a tick;
// the rows rely on the later one replacing the value.
struct Sample {
    char letter;
    double value;
    double seconds;
};

// Plays the samples into a single tick in the order given, then encodes it under the map's names.
// An empty result means that there was nothing to send.
Datagrams Encoded(const ChannelMap& map, const std::vector<Sample>& samples) {
    StreamTick tick;
    for (const Sample& s : samples)
        tick.Add(s.letter, s.value, s.seconds);
    return tick.Encode(StreamFieldNames(map));
}

// Starts from the default map and renames only the letters listed, so a row shows just what
// differs. Each letter must be a channel of the map, because the result of Find is used without a
// check.
ChannelMap Named(std::vector<std::pair<char, std::string>> names) {
    ChannelMap map = ChannelMap::Defaults();
    for (auto& [letter, name] : names)
        map.Find(letter)->name = name;
    return map;
}

struct TickRow {
    const char* name;
    ChannelMap map;
    std::vector<Sample> samples;
    // Whole datagrams compared as text, so the order of the keys and the spelling of the numbers
    // count too.
    Datagrams expected;
};

TEST(StreamJson, Ticks) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const ChannelMap defaults = ChannelMap::Defaults();
    // Samples are given out of map order on purpose: V, M, G must come out as G, Motor 0, Battery.
    // The timestamp is the largest time, not the last one added: 10.0, 10.25, 10.125 gives 10.25.
    // In doubles 0.1 + 0.2 is 0.30000000000000004, yet 0.3 is expected in the text.
    const std::vector<TickRow> rows = {
        {"nothing came: nothing is sent", defaults, {}, {}},
        {"default names, channels in the map's order, shortest exact numbers",
         defaults,
         {{'V', 12.25, 1.5}, {'M', -1500, 1.5}, {'G', 7, 1.5}},
         {R"({"timestamp":1.5,"G":7,"Motor 0":-1500,"Battery":12.25})"}},
        {"the latest value of a channel, the time of the latest frame",
         defaults,
         {{'M', 1, 10.0}, {'M', 2, 10.25}, {'N', 3, 10.125}},
         {R"({"timestamp":10.25,"Motor 0":2,"Motor 1":3})"}},
        {"the map's names; unnamed channels are their letters",
         Named({{'V', "Volts"}, {'M', ""}, {'t', "Motor temperature"}}),
         {{'V', 11.5, 2}, {'M', 3, 2}, {'t', 41.5, 2}},
         {R"({"timestamp":2,"M":3,"Volts":11.5,"Motor temperature":41.5})"}},
        {"quotes, backslashes and control characters escaped",
         Named({{'G', "a \"b\" c\\d"}, {'H', std::string("x\ty\x01") + "z"}}),
         {{'G', 1, 0}, {'H', 2, 0}},
         {"{\"timestamp\":0,\"a \\\"b\\\" c\\\\d\":1,\"x\\u0009y\\u0001z\":2}"}},
        {"UTF-8 kept, a bad byte becomes U+FFFD",
         Named({{'G', "°C ü"}, {'H', "bad\xFF"}}),
         {{'G', 1, 0}, {'H', 2, 0}},
         {"{\"timestamp\":0,\"°C ü\":1,\"bad\xEF\xBF\xBD\":2}"}},
        {"a name taken twice, or the timestamp's, gets its letter",
         Named({{'G', "Speed"}, {'H', "Speed"}, {'I', "timestamp"}}),
         {{'G', 1, 0}, {'H', 2, 0}, {'I', 3, 0}},
         {R"j({"timestamp":0,"Speed":1,"Speed (H)":2,"timestamp (I)":3})j"}},
        {"not a finite number: left out (JSON has no NaN)",
         defaults,
         {{'G', kNaN, 1}, {'H', kInf, 1}, {'I', -kInf, 1}, {'J', 4, 1}},
         {R"({"timestamp":1,"J":4})"}},
        {"only values that are not finite: nothing is sent", defaults, {{'G', kNaN, 1}}, {}},
        {"no channel letter: ignored", defaults, {{'A', 1, 1}, {'0', 2, 1}}, {}},
        {"a scaled value without binary noise; the time to the microsecond",
         defaults,
         {{'V', 289 * 0.1, 1797480000.123456}, {'M', 0.1 + 0.2, 1797480000.123456}},
         {R"({"timestamp":1797480000.123456,"Motor 0":0.3,"Battery":28.9})"}},
        {"large and small numbers stay JSON numbers",
         defaults,
         {{'G', 1e300, 1797480000.125}, {'H', -2.5e-7, 1797480000.125}},
         {R"({"timestamp":1797480000.125,"G":1e+300,"H":-2.5e-07})"}},
    };
    for (const TickRow& row : rows)
        EXPECT_EQ(Encoded(row.map, row.samples), row.expected) << row.name;
}

// Clear must forget the time as well as the values. The timestamp is the latest time added, so a
// leftover 5 from the cleared frame would win over the 3 that follows.
TEST(StreamJson, ACutTickStartsAfresh) {
    StreamTick tick;
    const StreamFieldNames names(ChannelMap::Defaults());
    tick.Add('M', 1, 5);
    tick.Clear();
    EXPECT_TRUE(tick.Encode(names).empty());
    tick.Add('N', 2, 3); // earlier than the cleared frame: its own time counts
    EXPECT_EQ(tick.Encode(names), Datagrams{R"({"timestamp":3,"Motor 1":2})"});
}

// Every datagram is one object with the timestamp, under the limit; together they hold every
// channel once.
void ExpectWithinLimit(const ChannelMap& map, double value, const char* what) {
    // All channels go into the same tick, which makes the encoder split the object wherever the
    // names are too long for one datagram.
    StreamTick tick;
    for (char letter : kChannelLetters)
        tick.Add(letter, value, 1797480000.123456);
    const Datagrams datagrams = tick.Encode(StreamFieldNames(map));
    const StreamFieldNames names(map);
    // Summed over all datagrams, so a channel that is missing lowers the count and one repeated in
    // a second datagram raises it.
    std::size_t fields = 0;
    for (const std::string& datagram : datagrams) {
        // The limit itself is already too large: a datagram must be strictly shorter.
        EXPECT_LT(datagram.size(), kStreamDatagramLimit) << what;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The comma at the end of the prefix also demands that at least one channel follows
        // the timestamp.
        EXPECT_EQ(datagram.rfind(R"({"timestamp":1797480000.123456,)", 0), 0u) << what;
        EXPECT_EQ(datagram.back(), '}') << what;
        // Field gives the key with its quotes and colon, so the search for one channel's key does
        // not stop at a longer name that merely contains it.
        for (std::size_t i = 0; i < kChannelCount; ++i)
            fields += datagram.find(names.Field(i)) != std::string::npos;
    }
    EXPECT_EQ(fields, kChannelCount) << what;
}

// Each map strains the size in another way: sheer length, characters that grow when escaped, and
// names that collide and need their letter added.
TEST(StreamJson, DatagramsStayUnderTheLimit) {
    ChannelMap longNames = ChannelMap::Defaults();
    ChannelMap controlNames = ChannelMap::Defaults();
    ChannelMap sameNames = ChannelMap::Defaults();
    ChannelMap wideNames = ChannelMap::Defaults();
    for (char letter : kChannelLetters) {
        longNames.Find(letter)->name = std::string(5000, letter);
        controlNames.Find(letter)->name = std::string(200, '\x01');
        sameNames.Find(letter)->name = std::string(200, 'x');
        wideNames.Find(letter)->name = std::string(100, '\x7F') + "\xF0\x9F\x98\x80";
    }
    ExpectWithinLimit(ChannelMap::Defaults(), -1.2345678901234567e-300, "default names");
    ExpectWithinLimit(longNames, 1.0 / 3.0, "names of 5,000 characters");
    ExpectWithinLimit(controlNames, -1.0 / 3.0, "names escaped to six bytes a character");
    ExpectWithinLimit(sameNames, 1e300, "one long name for every channel");
    ExpectWithinLimit(wideNames, 2.0, "names of four-byte characters");
}

TEST(StreamJson, LongNamesAreCutToTheirFirstCharacters) {
    // G has 70 characters and H has 65, differing only in the last one. Both shrink to the same
    // 64, so the clash exists only after the cut and must be looked for there.
    const ChannelMap map = Named({{'G', std::string(70, 'a')}, {'H', std::string(64, 'a') + "b"}});
    const StreamFieldNames names(map);
    // Cut alike, the second one is told apart by its letter.
    EXPECT_EQ(names.Field(ChannelIndex('G')), "\"" + std::string(64, 'a') + "\":");
    // The letter is added after the cut, so this key has 64 + 4 = 68 characters between its
    // quotes.
    EXPECT_EQ(names.Field(ChannelIndex('H')), "\"" + std::string(64, 'a') + " (H)\":");
}

} // namespace stream_json_test
} // namespace torvane
