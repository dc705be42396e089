// What the live view serves: topics named as the live stream names channels, per-channel
// schemas that give the unit and link, messages that are JSON of those schemas, and the
// [live_view] setting.
#include "channels/channel_map_file.h"
#include "channels/foxglove_topics.h"
#include "channels/json_reader.h"
#include "channels/live_view_settings.h"
#include "channels/stream_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace torvane {
namespace foxglove_topics_test {

// Builds topics, schemas and messages from a channel map and reads them back as JSON, then takes
// the [live_view] settings from text to struct and back. The JSON checks go through one helper
// that records a failure on unreadable text but returns an empty value, so the calling test runs
// on. Settings never come straight from text: ReadChannelMap parses it first and
// ReadLiveViewSettings works on the resulting map. Saving runs in reverse, with the settings put
// into a map and the map's changes edited into the old text.
JsonValue Json(const std::string& text) {
    JsonReading reading = ReadJson(text);
    EXPECT_TRUE(reading.value) << reading.error << " in " << text;
    return reading.value.value_or(JsonValue{});
}

TEST(FoxgloveTopics, UniqueValidTopicsPerLinkAndSchemasWithTheUnit) {
    ChannelMap map = ChannelMap::Defaults();
    // Two channels get the same name to force a clash. M keeps the plain topic and N has its
    // letter added, as in "/serial/Speed (N)".
    map.Find('M')->name = "Speed";
    map.Find('N')->name = "Speed";
    map.Find('T')->name = "Temp\xFF";
    map.Find('V')->unit = "V";
    std::set<std::string> topics;
    // One set collects the topics of both loops, and insert reports false for a duplicate, so
    // topics have to differ across links as well as within one.
    for (const RecordLink link : kRecordLinks)
        for (const char letter : kChannelLetters)
            EXPECT_TRUE(topics.insert(FoxgloveFrameChannel(map, link, letter).topic).second)
                << letter;
    EXPECT_EQ(FoxgloveFrameChannel(map, RecordLink::Udp, 'M').topic, "/udp/Speed");
    EXPECT_EQ(FoxgloveFrameChannel(map, RecordLink::Serial, 'N').topic, "/serial/Speed (N)");
    EXPECT_EQ(FoxgloveFrameChannel(map, RecordLink::Udp, 'T').topic, "/udp/Temp\xEF\xBF\xBD");
    // Nothing here names g, and its topic falls back to the letter.
    EXPECT_EQ(FoxgloveFrameChannel(map, RecordLink::Udp, 'g').topic, "/udp/g");

    const FoxgloveChannel battery = FoxgloveFrameChannel(map, RecordLink::Serial, 'V');
    EXPECT_EQ(battery.encoding, "json");
    EXPECT_EQ(battery.schemaName, "torvane.Frame");
    EXPECT_EQ(battery.schemaEncoding, "jsonschema");
    const JsonValue schema = Json(battery.schema);
    const JsonValue* properties = schema.Member("properties");
    ASSERT_NE(properties, nullptr);
    // Unit and link are constants in the schema, so a client can learn them from the channel
    // before a message arrives.
    EXPECT_EQ(properties->Member("unit")->Member("const")->text, "V");
    EXPECT_EQ(properties->Member("link")->Member("const")->text, "serial");
    EXPECT_EQ(schema.Member("required")->items.size(), 5u);
    for (const FoxgloveChannel& fixed :
         {FoxgloveAlarmChannel(), FoxgloveLinksChannel(), FoxgloveCommandsChannel()})
        EXPECT_EQ(Json(fixed.schema).Member("type")->text, "object") << fixed.topic;
}

TEST(FoxgloveTopics, MessagesCarryShownRawUnitAndLink) {
    std::string out;
    // The shown value is 24 * 0.5 + 1.0 = 13, while raw keeps the 24 that was passed in.
    AppendFoxgloveFrame(out, RecordLink::Udp, ChannelLabel{"Battery", "V", 0.5, 1.0}, 24, 2);
    const JsonValue frame = Json(out);
    EXPECT_EQ(frame.Member("value")->number, 13.0);
    EXPECT_EQ(frame.Member("raw")->number, 24);
    EXPECT_EQ(frame.Member("marker")->number, 2);
    EXPECT_EQ(frame.Member("unit")->text, "V");
    EXPECT_EQ(frame.Member("link")->text, "udp");

    // The Append functions add to the end of the string. Without clearing it, the next reading
    // would find two JSON values in a row, which the reader refuses.
    out.clear();
    AppendFoxgloveCommand(out, RecordLink::Serial, "M000005DC\r\n\xFF");
    EXPECT_EQ(Json(out).Member("text")->text, "M000005DC\r\n\xEF\xBF\xBD");

    out.clear();
    FoxgloveLinkHealth health;
    health.link = RecordLink::Udp;
    health.figures.state = LinkState::Stale;
    health.figures.framesPerSecond = 7;
    health.figures.lastFrameAge = std::chrono::milliseconds(1500);
    health.ignoredDatagrams = 3;
    AppendFoxgloveLinkHealth(out, health);
    const JsonValue links = Json(out);
    EXPECT_EQ(links.Member("state")->text, "stale");
    EXPECT_EQ(links.Member("frames_per_second")->number, 7);
    EXPECT_EQ(links.Member("last_frame_age_ms")->number, 1500);
    EXPECT_EQ(links.Member("ignored_datagrams")->number, 3);
}

TEST(LiveViewSettings, LoopbackAddresses) {
    // All of 127.x.x.x counts as loopback, not just 127.0.0.1. The name is matched in any letter
    // case, and the IPv6 address in short, full, zero-padded and bracketed spellings.
    for (const char* loopback : {"127.0.0.1", "127.1.2.3", "localhost", "LocalHost", "::1",
                                 "0:0:0:0:0:0:0:1", "0000::0001", "[::1]"})
        EXPECT_TRUE(IsLoopbackAddress(loopback)) << loopback;
    // These are near misses: a neighbouring block, too few or too many parts, a part above 255,
    // trailing text. Whatever is not recognised as loopback counts as open, and so does an empty
    // text.
    for (const char* open :
         {"0.0.0.0", "192.168.1.79", "128.0.0.1", "127.0.0", "127.0.0.1.5", "127.0.0.256",
          "::", "::2", "1::1", "::11", "", "robot.local", "127.0.0.1x", "0:0:0:0:0:0:0:0:1"})
        EXPECT_FALSE(IsLoopbackAddress(open)) << open;
}

TEST(LiveViewSettings, ReadingNeedsTheOperatorToOpenItToTheNetwork) {
    struct Row {
        const char* name;
        std::string text;
        LiveViewSettings expected;
        std::size_t problems;
    };
    const LiveViewSettings off;
    const std::vector<Row> rows = {
        {"none: off on loopback", "", off, 0},
        {"on, another port",
         "[live_view]\nenabled=yes\nport=9000\n",
         {true, "127.0.0.1", 9000, false},
         0},
        {"an open address alone is refused",
         "[live_view]\nenabled=yes\naddress=0.0.0.0\n",
         {true, "127.0.0.1", 8765, false},
         1},
        {"an open address with the operator's yes",
         "[LIVE_VIEW]\naddress=0.0.0.0\nopen_to_network=on\n",
         {false, "0.0.0.0", 8765, true},
         0},
        {"bad values keep the defaults",
         "[live_view]\nenabled=maybe\nport=70000\naddress=a b\ncolour=red\n", off, 4},
    };
    for (const Row& row : rows) {
        const LiveViewSettingsReading reading =
            ReadLiveViewSettings(ReadChannelMap(row.text, ChannelMap::Defaults()).map);
        EXPECT_EQ(reading.settings, row.expected) << row.name;
        EXPECT_EQ(reading.problems.size(), row.problems) << row.name;
    }
}

TEST(LiveViewSettings, SavedIntoTheFileKeepingTheRest) {
    const std::string text = "; mine\n[stream]\nenabled=yes\n[live_view]\nport=9000 ; odd\n";
    const ChannelMap defaults = ChannelMap::Defaults();
    const ChannelMap before = ReadChannelMap(text, defaults).map;
    // The copy is taken before the settings go in, because EditChannelMapText needs both maps to
    // tell what changed.
    ChannelMap after = before;
    const LiveViewSettings wanted{true, "0.0.0.0", 8766, true};
    PutLiveViewSettings(after, wanted);
    const std::string saved = EditChannelMapText(text, before, after, defaults);
    // The port line is rewritten where it stands, without its trailing remark, and the missing
    // keys follow it in the same section. The first comment and [stream] stay as they were.
    EXPECT_EQ(saved, "; mine\n[stream]\nenabled=yes\n[live_view]\nport=8766\nenabled=yes\n"
                     "address=0.0.0.0\nopen_to_network=yes\n");
    EXPECT_EQ(ReadLiveViewSettings(ReadChannelMap(saved, defaults).map).settings, wanted);
    EXPECT_TRUE(ReadStreamSettings(ReadChannelMap(saved, defaults).map).settings.enabled);
}

} // namespace foxglove_topics_test
} // namespace torvane
