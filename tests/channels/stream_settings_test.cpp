// The stream's [stream] section: what it reads, what a bad entry reports, and that saving it
// into channels.ini keeps the rest of the file byte for byte and reads back the same.
#include "channels/stream_settings.h"

#include "channels/channel_map_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvane {
namespace stream_settings_test {

// Reads in two steps, as the settings are taken from a parsed channel map and not from the text.
// Only the problems of the [stream] section come back; what the map reader itself reports is
// dropped here.
StreamSettingsReading ReadText(std::string_view text) {
    return ReadStreamSettings(ReadChannelMap(text, ChannelMap::Defaults()).map);
}

StreamSettings Settings(bool enabled, std::string host, std::uint16_t port) {
    return {enabled, std::move(host), port};
}

struct ReadRow {
    const char* name;
    std::string text;
    StreamSettings expected;
    // Expected in the order of the entries in the text, one for each refused entry, even when the
    // same key is refused several times.
    std::vector<std::string> problems;
};

TEST(StreamSettings, Reading) {
    // A default-built value serves as the expectation wherever nothing valid was read, so these
    // rows follow the defaults if they change.
    const StreamSettings off;
    // A refused entry leaves the setting as it was: 70000 is above 65535, 0 is below 1 and 12a has
    // a trailing letter, so after all three the port is still the default. Valid entries override
    // earlier ones across repeated sections, so 1000 and then 2000 gives 2000.
    const std::vector<ReadRow> rows = {
        {"no file: off, loopback, PlotJuggler's port", "", off, {}},
        {"every key",
         "[stream]\nenabled=yes\nhost=plotter.local\nport=9999\n",
         Settings(true, "plotter.local", 9999),
         {}},
        {"any case, blanks, CR LF, other sections around",
         "[V]\nlow=10\r\n [ Stream ] \r\n ENABLED = On \r\nHost = 10.0.0.2\r\n[alarms]\nstale=no\n",
         Settings(true, "10.0.0.2", kDefaultStreamPort),
         {}},
        {"a section met twice reads as one, later entries win",
         "[stream]\nport=1000\n[T]\nname=x\n[stream]\nport=2000\nenabled=no\n",
         Settings(false, "127.0.0.1", 2000),
         {}},
        {"bad values keep their defaults and are reported",
         "[stream]\nenabled=maybe\nhost=two words\nport=70000\nport=0\nport=12a\n",
         off,
         {R"([stream] "enabled" expects yes or no, not "maybe")",
          R"([stream] "host" expects a host name or address such as 127.0.0.1, not "two words")",
          R"([stream] "port" expects a port from 1 to 65535, not "70000")",
          R"([stream] "port" expects a port from 1 to 65535, not "0")",
          R"([stream] "port" expects a port from 1 to 65535, not "12a")"}},
        {"an empty host is refused",
         "[stream]\nhost=\n",
         off,
         {R"([stream] "host" expects a host name or address such as 127.0.0.1, not "")"}},
        {"an unknown key is reported",
         "[stream]\nrate=30\n",
         off,
         {R"(unknown key "rate" in [stream])"}},
    };
    for (const ReadRow& row : rows) {
        const StreamSettingsReading reading = ReadText(row.text);
        EXPECT_EQ(reading.settings, row.expected) << row.name;
        EXPECT_EQ(reading.problems, row.problems) << row.name;
    }
}

// The same settings are saved into every text, so a row needs only the file before and the exact
// bytes expected after.
struct WriteRow {
    const char* name;
    std::string before;
    std::string after;
};

// Saving the settings edits channels.ini as the operator would.
std::string Saved(std::string_view text, const StreamSettings& settings) {
    // The edit is worked out from two maps, the one the text gives and a copy with the settings
    // put in. Both must start from the same defaults, or differences the operator never made would
    // look like edits.
    const ChannelMap defaults = ChannelMap::Defaults();
    const ChannelMap before = ReadChannelMap(text, defaults).map;
    ChannelMap after = before;
    PutStreamSettings(after, settings);
    return EditChannelMapText(text, before, after, defaults);
}

TEST(StreamSettings, WritingIntoTheFileKeepsTheRest) {
    const StreamSettings on = Settings(true, "127.0.0.1", 9870);
    // The order and spelling of entries that are written new. Entries already in the file keep
    // their place, their key's case and the blanks around the equals sign.
    const std::string entries = "enabled=yes\nhost=127.0.0.1\nport=9870\n";
    // Where a missing key goes depends on the section: after its last entry if it has one,
    // otherwise right below the header. So enabled=yes lands after port=9870 and before the blank
    // line, while in a section holding only ;port=1 all three new entries stand above that
    // comment.
    const std::vector<WriteRow> rows = {
        {"an empty file gets the section", "", "[stream]\n" + entries},
        {"a file without it gets it at its end, after a blank line",
         "; my channels\n[T]\nname=Temp ; hot\n",
         "; my channels\n[T]\nname=Temp ; hot\n\n[stream]\n" + entries},
        {"a last line without a line feed", "[T]\nname=Temp",
         "[T]\nname=Temp\n\n[stream]\n" + entries},
        {"the section's entries are replaced in place; comments, other keys and sections stay",
         "[T]\r\nname=x\r\n\r\n [Stream] \r\n; where PlotJuggler runs\r\nHOST = old\r\nrate=30\r\n"
         "port=1\r\n\r\n[alarms]\r\nstale=no\r\n",
         "[T]\r\nname=x\r\n\r\n [Stream] \r\n; where PlotJuggler runs\r\nHOST = 127.0.0.1\r\n"
         "rate=30\r\nport=9870\r\nenabled=yes\r\n\r\n[alarms]\r\nstale=no\r\n"},
        {"a header on the last line without a line feed", "[stream]", "[stream]\n" + entries},
        {"a section met twice: each entry of a key takes the value, a new one goes last",
         "[stream]\nport=1\n[G]\nname=g\n[stream]\nenabled=no\nx=1\n",
         "[stream]\nport=9870\n[G]\nname=g\n[stream]\nenabled=yes\nx=1\nhost=127.0.0.1\n"},
        {"a key commented out stays as it is", "[stream]\n;port=1\n",
         "[stream]\n" + entries + ";port=1\n"},
        {"settings already in the file change nothing", "[stream]\n" + entries + "; end\n",
         "[stream]\n" + entries + "; end\n"},
    };
    for (const WriteRow& row : rows) {
        const std::string written = Saved(row.before, on);
        EXPECT_EQ(written, row.after) << row.name;
        // Matching bytes are not enough: the written text must also read back as the settings that
        // were saved.
        EXPECT_EQ(ReadText(written).settings, on) << row.name;
    }
}

TEST(StreamSettings, RoundTripThroughTheMapAndItsFile) {
    const ChannelMap defaults = ChannelMap::Defaults();
    // The section already holds enabled and rate but neither host nor port, so putting the
    // settings in has to change one entry, leave one alone and add two.
    ChannelMapReading reading = ReadChannelMap(
        "[T]\nname=Temp\n[stream]\nenabled=no\nrate=30\n[later]\nkey=value\n", defaults);
    const StreamSettings settings = Settings(true, "plotter.example", 12345);
    PutStreamSettings(reading.map, settings);
    const ChannelMap again = ReadChannelMap(WriteChannelMap(reading.map, defaults), defaults).map;
    // Compares the whole map, so anything lost or altered between writing and reading shows up,
    // not just the stream's settings.
    EXPECT_EQ(again, reading.map);
    EXPECT_EQ(ReadStreamSettings(again).settings, settings);
    EXPECT_EQ(again.Find('T')->name, "Temp");
    // Only [stream] and [later] are foreign; [T] is a channel and is not counted. The check stops
    // the test on a mismatch because the lines below index into the list.
    ASSERT_EQ(again.foreignSections.size(), 2u);
    // The other key stays where it stood.
    EXPECT_EQ(again.foreignSections[0].entries.at(1),
              (std::pair<std::string, std::string>{"rate", "30"}));
    EXPECT_EQ(again.foreignSections[1].name, "later");

    // A map that has never seen a [stream] section must get one from PutStreamSettings.
    ChannelMap fresh = defaults;
    PutStreamSettings(fresh, settings);
    EXPECT_EQ(ReadStreamSettings(fresh).settings, settings);
}

} // namespace stream_settings_test
} // namespace torvane
