// Saving the channel map into a channels.ini the operator wrote by hand: only the settings that
// changed are edited, the rest of the file stays byte for byte, and the file reads back as the
// map that was saved.
#include "channels/channel_map_file.h"
#include "channels/stream_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace torvane {
namespace channel_map_edit_test {

// The same defaults serve for reading, editing and reading back. A file holds just the differences
// from them, so mixing two sets would make untouched settings look changed.
const ChannelMap kDefaults = ChannelMap::Defaults(kDefaultBatteryFactor, 11.0);

// A file's text, an edit made to the map read from it, and the whole text expected afterwards.
// Comparing the whole text is what shows that untouched bytes stayed.
struct EditRow {
    const char* name;
    std::string before;
    std::function<void(ChannelMap&)> change;
    std::string after;
};

TEST(ChannelMapEdit, OnlyWhatChangedIsEditedAndTheFileReadsAsTheMapSaved) {
    // Holds what a plain rewrite would lose: comments, CR LF, blanks around one equals sign, a
    // colour that does not parse, an unknown key and a section that is no channel.
    const std::string mine = "; Robot 3's channels, shared with the bench rig\r\n"
                             "\r\n"
                             "[T]\r\n"
                             "; in tenths of a degree\r\n"
                             "name = Motor temperature\r\n"
                             "scale=0.1\r\n"
                             "colour=warm\r\n"
                             "future_key=kept\r\n"
                             "\r\n"
                             "[later]\r\n"
                             "key=value\r\n";
    const std::vector<EditRow> rows = {
        {"nothing changed: the file as it was", mine, [](ChannelMap&) {}, mine},
        {"a key changed in place: comments, CR LF, unknown keys and the malformed line stay", mine,
         [](ChannelMap& map) { map.Find('T')->name = "Stator temperature"; },
         "; Robot 3's channels, shared with the bench rig\r\n\r\n[T]\r\n"
         "; in tenths of a degree\r\nname = Stator temperature\r\nscale=0.1\r\n"
         "colour=warm\r\nfuture_key=kept\r\n\r\n[later]\r\nkey=value\r\n"},
        {"a new key at the end of its section, a new channel section at the end of the file", mine,
         [](ChannelMap& map) {
             // T has a section already, so high goes after its last entry, future_key, and before
             // the blank line that parts it from [later].
             map.Find('T')->high = 80.0;
             map.Find('I')->name = "Current";
             map.Find('I')->unit = "mA";
         },
         "; Robot 3's channels, shared with the bench rig\r\n\r\n[T]\r\n"
         "; in tenths of a degree\r\nname = Motor temperature\r\nscale=0.1\r\n"
         "colour=warm\r\nfuture_key=kept\r\nhigh=80\r\n\r\n[later]\r\nkey=value\r\n"
         "\r\n[I]\r\nname=Current\r\nunit=mA\r\n"},
        {"a setting back at its default is deleted with its line", mine,
         [](ChannelMap& map) { map.Find('T')->scale = 1.0; },
         "; Robot 3's channels, shared with the bench rig\r\n\r\n[T]\r\n"
         "; in tenths of a degree\r\nname = Motor temperature\r\n"
         "colour=warm\r\nfuture_key=kept\r\n\r\n[later]\r\nkey=value\r\n"},
        {"the malformed line takes a new value when the operator sets that key", mine,
         [](ChannelMap& map) { map.Find('T')->colour = "#112233"; },
         "; Robot 3's channels, shared with the bench rig\r\n\r\n[T]\r\n"
         "; in tenths of a degree\r\nname = Motor temperature\r\nscale=0.1\r\n"
         "colour=#112233\r\nfuture_key=kept\r\n\r\n[later]\r\nkey=value\r\n"},
        {"a limit removed from a preset is written empty, as the format says", "[V]\nunit=V\n",
         [](ChannelMap& map) { map.Find('V')->low.reset(); }, "[V]\nunit=V\nlow=\n"},
        {"letters are two channels; [alarms] in any case", "[t]\nname=small\n[ALARMS]\nstale=no\n",
         [](ChannelMap& map) {
             // The file has [t] but no [T]. Matching channel headers without regard to case would
             // rename the wrong channel.
             map.Find('T')->name = "big";
             // True is the default, so the line stale=no disappears, while lost=no is added in the
             // section. The header keeps its spelling, [ALARMS].
             map.linkAlarms.stale = true;
             map.linkAlarms.lost = false;
         },
         "[t]\nname=small\n[ALARMS]\nlost=no\n\n[T]\nname=big\n"},
        {"the stream's settings in place; a key it lacked at the end of its section",
         "[Stream]\n; where PlotJuggler runs\nHOST = old\nrate=30\n[V]\nlow=10\n",
         [](ChannelMap& map) {
             // Section and key are matched in any case and keep the operator's spelling: HOST
             // takes the new value where it stands. The unrelated rate stays, and enabled and port
             // follow it, ahead of [V].
             PutStreamSettings(map, {true, "127.0.0.1", 9000});
         },
         "[Stream]\n; where PlotJuggler runs\nHOST = 127.0.0.1\nrate=30\nenabled=yes\n"
         "port=9000\n[V]\nlow=10\n"},
        {"a file without the stream's section gets it at its end", "[V]\nlow=10",
         [](ChannelMap& map) {
             // The text ends without a line feed, so one has to be added first; otherwise the new
             // header would run on from low=10. All three settings are written, even with the
             // stream off.
             PutStreamSettings(map, {false, "10.0.0.2", 9870});
         },
         "[V]\nlow=10\n\n[stream]\nenabled=no\nhost=10.0.0.2\nport=9870\n"},
    };
    for (const EditRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The map comes from the row's own text, so that it and the text agree as they do in use.
        // Problems are ignored here because some rows hold malformed lines on purpose.
        const ChannelMap before = ReadChannelMap(row.before, kDefaults).map;
        ChannelMap after = before;
        row.change(after);
        // The two maps tell which settings changed; the defaults tell whether a changed one is
        // written or its line deleted.
        const std::string edited = EditChannelMapText(row.before, before, after, kDefaults);
        EXPECT_EQ(edited, row.after);
        // The right text is not enough: an edit placed in the wrong section, or overridden by a
        // later entry, would show up here.
        EXPECT_EQ(ReadChannelMap(edited, kDefaults).map, after);
    }
}

// A fresh file is the written map: editing it from the defaults gives the same text as writing
// the whole map does.
TEST(ChannelMapEdit, AFreshFileReadsAsWritten) {
    ChannelMap map = kDefaults;
    map.Find('I')->name = "Current";
    map.Find('I')->high = 3000.0;
    map.Find('V')->low.reset();
    map.linkAlarms.lost = false;
    // Written from the defaults, the starting text is just the heading comment, so every section
    // is new. The edits must come out in the writer's order, [I], [V], [alarms], or the two texts
    // differ.
    EXPECT_EQ(EditChannelMapText(WriteChannelMap(kDefaults, kDefaults), kDefaults, map, kDefaults),
              WriteChannelMap(map, kDefaults));
}

// A file an editor saved with a byte-order mark: its first section is edited in place, and the
// mark stays at the front.
TEST(ChannelMapEdit, AByteOrderMarkedFileIsEditedInPlace) {
    // The mark sits directly before the bracket. Taken as part of the line, it would hide the [T]
    // header, and the new limit could not replace the old one in place.
    const std::string text = "\xEF\xBB\xBF[T]\nname=Temp\nhigh=80\n";
    const ChannelMap before = ReadChannelMap(text, kDefaults).map;
    ChannelMap after = before;
    after.Find('T')->high = 90.0;
    EXPECT_EQ(EditChannelMapText(text, before, after, kDefaults),
              "\xEF\xBB\xBF[T]\nname=Temp\nhigh=90\n");
}

} // namespace channel_map_edit_test
} // namespace torvane
