// The channel map file: what each entry sets, what a malformed one reports, the exact text
// written, and that writing and reading again keeps everything.
#include "channels/channel_map_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace torvane {
namespace channel_map_file_test {

using Problems = std::vector<ChannelMapProblem>;

// The starting point of every expected map and the base the writer compares with. A written text
// means the same map again when it is read with the defaults it was written against.
const ChannelMap kDefaults = ChannelMap::Defaults(kDefaultBatteryFactor, 11.0);

// A text and what reading it must give. The map is described by its changes from the defaults, so
// a setting altered by accident fails the row too.
struct ReadRow {
    const char* name;
    std::string text;
    std::function<void(ChannelMap&)> change; // what the text changes from the defaults
    Problems problems;
};

TEST(ChannelMapFile, Reading) {
    using S = ChannelSettings;
    // Turns a change to T's settings into a change to the whole map. It captures f by value
    // because the returned lambda is called much later, when the parameter is gone.
    const auto t = [](std::function<void(S&)> f) {
        return [f](ChannelMap& map) { f(*map.Find('T')); };
    };
    // For texts that must leave the defaults alone, either because they set nothing or because all
    // they set is refused.
    const auto none = [](ChannelMap&) {};
    // A refused value leaves the setting as it was and reading goes on with the next line. Numbers
    // are refused when they overflow, as 1e999 does in a double, and when a comma stands for the
    // decimal point. Quotes are cut at 80 bytes, but not inside a UTF-8 character: with 79 letters
    // before a two-byte degree sign, the cut falls back to 79.
    const std::vector<ReadRow> rows = {
        {"empty", "", none, {}},
        {"comments and blank lines", "; a\n# b\n\n   \n[T]\n; c\n", none, {}},
        {"a byte-order mark before the first section",
         "\xEF\xBB\xBF[T]\nhigh=80\n",
         t([](S& s) { s.high = 80; }),
         {}},
        {"every key",
         "[T]\nname=Temp\nunit=°C\nscale=0.1\noffset=-40\ndecimals=1\ncolour=#a0b1c2\n"
         "style=dot\naxis=right\nplot=yes\nlow=-5.5\nhigh=80\nhysteresis=2\n"
         "min_duration_ms=1500\n",
         t([](S& s) {
             s.name = "Temp";
             s.unit = "°C";
             s.scale = 0.1;
             s.offset = -40;
             s.decimals = 1;
             // Colours are stored in upper case, whatever the file used, so the written text can
             // differ from the one read while the map stays equal.
             s.colour = "#A0B1C2";
             s.style = LineStyle::Dot;
             s.axis = PlotAxis::Right;
             s.plotted = true;
             s.low = -5.5;
             s.high = 80;
             s.hysteresis = 2;
             s.minDuration = std::chrono::milliseconds(1500);
         }),
         {}},
        {"the dash-dot styles; the later of two entries wins",
         "[T]\nstyle=DashDot\n[U]\nstyle=dot\nstyle=dashdotdot\n",
         [](ChannelMap& map) {
             map.Find('T')->style = LineStyle::DashDot;
             // A repeated key replaces the earlier value without a problem being reported.
             map.Find('U')->style = LineStyle::DashDotDot;
         },
         {}},
        {"blanks around keys, values and headers, CR LF, any case of keys and words",
         "  [ T ]  \r\n  Name =  Hot thing \r\nPLOT=True\r\nStyle = DASH\r\n",
         t([](S& s) {
             // Blanks are trimmed at the ends of a value; the one inside it stays.
             s.name = "Hot thing";
             s.plotted = true;
             s.style = LineStyle::Dash;
         }),
         {}},
        {"a value may hold = and ;",
         "[T]\nname=a=b ; c\n",
         t([](S& s) { s.name = "a=b ; c"; }),
         {}},
        {"empty limit removes V's preset",
         "[V]\nlow=\n",
         [](ChannelMap& map) { map.Find('V')->low.reset(); },
         {}},
        {"later entries win",
         "[T]\nscale=2\n[U]\n[T]\nscale=3\n",
         t([](S& s) { s.scale = 3; }),
         {}},
        {"lower-case letters are channels of their own",
         "[t]\nname=small\n",
         [](ChannelMap& map) { map.Find('t')->name = "small"; },
         {}},
        {"link alarms",
         "[alarms]\nstale=no\nlost=off\n",
         [](ChannelMap& map) {
             map.linkAlarms = {false, false};
         },
         {}},
        {"numbers in exponent form",
         "[T]\nscale=1e-3\nhigh=+2.5E2\n",
         t([](S& s) {
             // The exponent may be in either case and a leading plus sign is accepted: +2.5E2
             // reads as 250.
             s.scale = 0.001;
             s.high = 250;
         }),
         {}},
        {"a bad number is skipped, the rest read",
         "[T]\nscale=abc\nname=Temp\n",
         t([](S& s) { s.name = "Temp"; }),
         {{2, "\"scale\" expects a number such as 0.5, not \"abc\""}}},
        {"regional decimal comma is refused",
         "[T]\noffset=1,5\n",
         none,
         {{2, "\"offset\" expects a number such as 0.5, not \"1,5\""}}},
        {"not finite is refused",
         "[T]\nscale=inf\nlow=nan\nhigh=1e999\n",
         none,
         {{2, "\"scale\" expects a number such as 0.5, not \"inf\""},
          {3, "\"low\" expects a number, or nothing for no limit, not \"nan\""},
          {4, "\"high\" expects a number, or nothing for no limit, not \"1e999\""}}},
        {"out of range whole numbers",
         "[T]\ndecimals=16\ndecimals=-1\nmin_duration_ms=1.5\n"
         "min_duration_ms=86400001\nhysteresis=-0.1\n",
         none,
         {{2, "\"decimals\" expects a whole number from 0 to 15, not \"16\""},
          {3, "\"decimals\" expects a whole number from 0 to 15, not \"-1\""},
          {4, "\"min_duration_ms\" expects milliseconds from 0 to 86400000, not \"1.5\""},
          {5, "\"min_duration_ms\" expects milliseconds from 0 to 86400000, not \"86400001\""},
          {6, "\"hysteresis\" expects a number not below 0, not \"-0.1\""}}},
        {"bad words",
         "[T]\ncolour=red\ncolour=#12345\nstyle=wavy\naxis=up\nplot=maybe\n",
         none,
         {{2, "\"colour\" expects #RRGGBB, not \"red\""},
          {3, "\"colour\" expects #RRGGBB, not \"#12345\""},
          {4, "\"style\" expects solid, dash, dot, dashdot or dashdotdot, not \"wavy\""},
          {5, "\"axis\" expects left or right, not \"up\""},
          {6, "\"plot\" expects yes or no, not \"maybe\""}}},
        {"unknown key",
         "[T]\ncolor=#000000\nname=x\n",
         t([](S& s) { s.name = "x"; }),
         {{2, "unknown key \"color\" in [T]"}}},
        {"not a key=value line",
         "[T]\njust words\n=5\nname=x\n",
         t([](S& s) { s.name = "x"; }),
         {{2, "not a key=value entry: \"just words\""}, {3, "not a key=value entry: \"=5\""}}},
        {"a long malformed line is quoted by its start",
         "[T]\n" + std::string(100, 'x') + "\n",
         none,
         {{2, "not a key=value entry: \"" + std::string(80, 'x') + "...\""}}},
        {"the cut keeps a character whole",
         "[T]\n" + std::string(79, 'x') + "\xC2\xB0" + std::string(20, 'x') + "\n",
         none,
         {{2, "not a key=value entry: \"" + std::string(79, 'x') + "...\""}}},
        {"a line of the longest quote is quoted whole",
         "[T]\n" + std::string(80, 'x') + "\n",
         none,
         {{2, "not a key=value entry: \"" + std::string(80, 'x') + "\""}}},
        {"entry before any section",
         "name=x\n[T]\nname=y\n",
         t([](S& s) { s.name = "y"; }),
         {{1, "entry before any section: \"name=x\""}}},
        {"not a channel: its entries are skipped, reported once",
         "[A]\nname=x\nscale=bad\n[T]\nname=y\n",
         t([](S& s) { s.name = "y"; }),
         {{1, "[A] is not a channel (G-Z, g-z); its entries are skipped"}}},
        {"broken headers",
         "[T\nname=x\n[]\n[ ]\n[U]\nname=u\n",
         [](ChannelMap& map) { map.Find('U')->name = "u"; },
         {{1, "not a section header: \"[T\""},
          {3, "not a section header: \"[]\""},
          {4, "not a section header: \"[ ]\""}}},
        {"sections of a later version are kept",
         "[stream]\nport=9000\nport=9001\n[T]\nname=x\n[stream]\nhost=a=b\nnot an entry\n",
         [](ChannelMap& map) {
             // The known channel between the two [stream] parts is read as usual and does not end
             // the foreign section for good.
             map.Find('T')->name = "x";
             map.foreignSections = {
                 {"stream", {{"port", "9000"}, {"port", "9001"}, {"host", "a=b"}}}};
         },
         {{8, "not a key=value entry: \"not an entry\""}}},
        {"no line feed at the end", "[T]\nname=end", t([](S& s) { s.name = "end"; }), {}},
    };
    for (const ReadRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts from the defaults for each row, so changes of one row cannot leak into the next.
        ChannelMap expected = kDefaults;
        row.change(expected);
        const ChannelMapReading reading = ReadChannelMap(row.text, kDefaults);
        EXPECT_EQ(reading.map, expected);
        // Compares count, order, line numbers and exact wording, so rewording a message means
        // updating the rows.
        EXPECT_EQ(reading.problems, row.problems);
        // Whatever was read writes back to a text that reads the same, without problems.
        const ChannelMapReading again =
            ReadChannelMap(WriteChannelMap(reading.map, kDefaults), kDefaults);
        EXPECT_EQ(again.map, reading.map);
        EXPECT_TRUE(again.problems.empty());
    }
}

TEST(ChannelMapFile, DefaultsWriteNoSection) {
    // The heading is written even with nothing to save. It starts with a semicolon, so reading it
    // back sets nothing and reports nothing.
    EXPECT_EQ(WriteChannelMap(kDefaults, kDefaults),
              "; Torvane channel map: only what differs from the defaults (see "
              "docs/channels.md).\n");
}

TEST(ChannelMapFile, WrittenText) {
    ChannelMap map = kDefaults;
    // A reference into map, so the assignments below change the map itself. They are deliberately
    // not all in the written order: plotted is set last, yet plot comes before high.
    ChannelSettings& temp = *map.Find('T');
    temp.name = "Temp";
    temp.unit = "°C";
    temp.scale = 0.1;
    temp.high = 80.0;
    temp.hysteresis = 1.5;
    temp.minDuration = std::chrono::milliseconds(2000);
    temp.plotted = true;
    // V has a low limit by default. Leaving the key out would bring that limit back on reading, so
    // its absence has to be written as "low=".
    map.Find('V')->low.reset();
    map.Find('I')->style = LineStyle::Dot;
    map.Find('g')->colour = "#FFFFFF";
    map.linkAlarms.stale = false;
    map.foreignSections = {{"stream", {{"port", "9000"}}}};
    // Fixes the layout: channels by letter with upper case first, then [alarms], then the foreign
    // sections. Within a section the keys have a set order, and whole numbers lose their fraction,
    // so 80.0 becomes 80.
    EXPECT_EQ(WriteChannelMap(map, kDefaults),
              "; Torvane channel map: only what differs from the defaults (see "
              "docs/channels.md).\n"
              "\n[I]\nstyle=dot\n"
              "\n[T]\nname=Temp\nunit=°C\nscale=0.1\nplot=yes\nhigh=80\nhysteresis=1.5\n"
              "min_duration_ms=2000\n"
              "\n[V]\nlow=\n"
              "\n[g]\ncolour=#FFFFFF\n"
              "\n[alarms]\nstale=no\n"
              "\n[stream]\nport=9000\n");
}

// The battery volts default to the right axis and the motors to the left; a channels.ini that
// puts them elsewhere still wins, and a map that moves them writes where they went.
TEST(ChannelMapFile, AnAxisTheFileSetsWinsOverTheDefaults) {
    // V stands for the battery and M for the motors. The last row spells out the defaults, which
    // must read the same as leaving them out.
    const struct {
        const char* name;
        const char* text;
        PlotAxis battery;
        PlotAxis motor;
    } rows[] = {
        {"defaults", "", PlotAxis::Right, PlotAxis::Left},
        {"swapped back by the file", "[V]\naxis=left\n[M]\naxis=Right\n", PlotAxis::Left,
         PlotAxis::Right},
        {"the defaults written out", "[V]\naxis=right\n[M]\naxis=left\n", PlotAxis::Right,
         PlotAxis::Left},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ChannelMapReading reading = ReadChannelMap(row.text, kDefaults);
        EXPECT_TRUE(reading.problems.empty());
        EXPECT_EQ(reading.map.Find('V')->axis, row.battery);
        EXPECT_EQ(reading.map.Find('M')->axis, row.motor);
        // No row mentions N, so moving M must not move the other motor with it.
        EXPECT_EQ(reading.map.Find('N')->axis, PlotAxis::Left);
    }
    ChannelMap moved = kDefaults;
    moved.Find('V')->axis = PlotAxis::Left;
    // Axis is V's sole difference from the defaults, so it must follow the header directly, with
    // no other key in between.
    EXPECT_NE(WriteChannelMap(moved, kDefaults).find("[V]\naxis=left\n"), std::string::npos);
}

// The battery factor is config.ini's: V's scale is written only when the operator gave V a
// scale of its own in this file.
TEST(ChannelMapFile, BatteryFactorFollowsTheConfigUnlessSetHere) {
    // Two sets of defaults play the part of a config.ini whose factor changed between saving the
    // map and loading it.
    const ChannelMap oldDefaults = ChannelMap::Defaults(0.004, 11.0);
    const ChannelMap newDefaults = ChannelMap::Defaults(0.005, 11.0);
    const std::string plain = WriteChannelMap(oldDefaults, oldDefaults);
    // The saved text has no scale for V, so the new 0.005 applies. Had the writer put down the old
    // 0.004, it would have overridden the config from then on.
    EXPECT_EQ(ReadChannelMap(plain, newDefaults).map.Find('V')->scale, 0.005);

    ChannelMap own = oldDefaults;
    // Differs from the default 0.004, so it is written, and it then wins over the new default of
    // 0.005 as well.
    own.Find('V')->scale = 0.006;
    const std::string text = WriteChannelMap(own, oldDefaults);
    EXPECT_NE(text.find("[V]\nscale=0.006\n"), std::string::npos);
    EXPECT_EQ(ReadChannelMap(text, newDefaults).map.Find('V')->scale, 0.006);
}

// Gives each letter its own values in each field, chosen to be hard to write exactly yet within
// what the reader accepts. A field added to ChannelSettings needs a line here to be covered.
TEST(ChannelMapFile, EverythingChangedSurvivesARoundTrip) {
    ChannelMap map = kDefaults;
    int i = 0;
    for (char letter : kChannelLetters) {
        ChannelSettings& c = *map.Find(letter);
        // The equals sign and semicolon must survive inside a value. The name has no blank at
        // either end, because the reader would trim it.
        c.name = std::string("name ") + letter + " = x;";
        c.unit = "u" + std::to_string(i);
        // Thirds, fifths and the like have no finite binary or decimal form, so these come back
        // equal only if enough digits are written.
        c.scale = 1.0 / (i + 3);
        // Tiny values force the exponent form. For i = 0 this is negative zero, which compares
        // equal to 0.
        c.offset = -1e-300 * i;
        // Wraps round to stay within 0 to 15; 16 would be refused on reading.
        c.decimals = i % 16;
        // Six hex digits, in upper case because that is how the reader stores them; lower case
        // would come back different.
        c.colour = "#0A0B0" + std::to_string(i % 10);
        c.style = static_cast<LineStyle>((i + 1) % 3);
        c.axis = i % 2 ? PlotAxis::Left : PlotAxis::Right;
        c.plotted = !c.plotted;
        // Every third letter, from i = 0 on, has no low limit, so both a number and a missing
        // limit make the trip.
        c.low = i % 3 ? std::optional<double>(-0.1 * i) : std::nullopt;
        // Neighbouring letters differ in the sixteenth digit. A double holds these whole numbers
        // exactly, but output with fewer digits would make them equal.
        c.high = 1e15 + i;
        // Never negative, since the reader refuses a hysteresis below 0.
        c.hysteresis = 0.3 * i;
        // Counts down from 86400000, the longest duration the reader accepts, so i = 0 tests the
        // limit itself.
        c.minDuration = std::chrono::milliseconds(86'400'000 - i);
        ++i;
    }
    map.linkAlarms = {false, false};
    const ChannelMapReading reading = ReadChannelMap(WriteChannelMap(map, kDefaults), kDefaults);
    EXPECT_EQ(reading.map, map);
    EXPECT_TRUE(reading.problems.empty());
}

// Written as it is, the break would leave "name=two" and a stray line "lines" that reads as a
// malformed entry. A space keeps the value on one line, at the price that this name does not come
// back unchanged.
TEST(ChannelMapFile, LineBreaksInNamesAreWrittenAsSpaces) {
    ChannelMap map = kDefaults;
    map.Find('T')->name = "two\nlines";
    const ChannelMapReading reading = ReadChannelMap(WriteChannelMap(map, kDefaults), kDefaults);
    EXPECT_EQ(reading.map.Find('T')->name, "two lines");
    // An empty list shows that no part of the name ended up on a line of its own.
    EXPECT_TRUE(reading.problems.empty());
}

} // namespace channel_map_file_test
} // namespace torvane
