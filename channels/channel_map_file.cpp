// The channel map file: one table of keys, used both to read and to write, so the two never
// disagree on a key's name or its text.
#include "channels/channel_map_file.h"

#include "channels/ascii_case.h"
#include "channels/conversions.h"
#include "channels/ini_text_edit.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace torvane {

namespace {

constexpr std::string_view kAlarmsSection = "alarms";
// One day: 24 * 60 * 60 * 1000 = 86400000. The message for min_duration_ms spells this number out,
// so the two must change together.
constexpr std::int64_t kMaxMinDurationMs = 24 * 60 * 60 * 1000;
constexpr std::string_view kHeaderComment =
    "; Torvane channel map: only what differs from the defaults (see docs/channels.md).\n";

// Empty when the value was taken, otherwise why not.
using ReadOutcome = std::string;

// Text as one trimmed line: a line feed in a name would start a new entry.
std::string SingleLine(std::string_view text) {
    std::string line(text);
    for (char& c : line)
        if (c == '\n')
            c = ' ';
    // Trimmed after the replacement, so a line feed at either end vanishes instead of leaving a
    // space.
    return std::string(TrimmedIniText(line));
}

std::string RealText(double value) {
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

// Infinity and NaN are turned down whatever the parser makes of them: a NaN limit would never
// compare as crossed, and a NaN scale would spoil every value.
std::optional<double> FiniteReal(std::string_view text) {
    const std::optional<double> value = TryParseReal(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// The whole text must be the number: "5 ms", "+5", an empty text and a number too large for 64
// bits all fail, as does anything outside 0 to max.
std::optional<std::int64_t> WholeNumber(std::string_view text, std::int64_t max) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > max)
        return std::nullopt;
    return value;
}

std::string YesNoText(bool value) {
    return value ? "yes" : "no";
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The names an enum's values have in the file, in the enum's order.
template <class Enum, std::size_t N>
std::optional<Enum> EnumFromText(std::string_view text,
                                 const std::array<std::string_view, N>& names) {
    // The position found is cast straight to the enum, so its values must count up from 0 without
    // gaps.
    for (std::size_t i = 0; i < N; ++i)
        if (EqualsIgnoringAsciiCase(text, names[i]))
            return static_cast<Enum>(i);
    return std::nullopt;
}

// Used in both directions: reading searches it and writing indexes it with the enum's value, so a
// new style needs its name at the matching place.
constexpr std::array<std::string_view, 5> kStyleNames = {"solid", "dash", "dot", "dashdot",
                                                         "dashdotdot"};
constexpr std::array<std::string_view, 2> kAxisNames = {"left", "right"};

std::string Expects(std::string_view key, std::string_view what, std::string_view value) {
    return InQuotes(key) + " expects " + std::string(what) + ", not " + InQuotes(value);
}

// One key of a section with both its directions. The text from write also serves as the
// comparison: two settings count as equal when they are written alike. Both members are plain
// function pointers, so the lambdas given to them cannot capture anything.
template <class Settings> struct Key {
    std::string_view name;
    ReadOutcome (*read)(std::string_view key, std::string_view value, Settings& settings);
    std::string (*write)(const Settings& settings);
};

// The target changes only on success, so a bad number leaves the default or an earlier entry's
// value in force.
ReadOutcome ReadRealInto(std::string_view key, std::string_view value, double& target) {
    const std::optional<double> number = FiniteReal(value);
    if (!number)
        return Expects(key, "a number such as 0.5", value);
    target = *number;
    return {};
}

ReadOutcome ReadLimitInto(std::string_view key, std::string_view value,
                          std::optional<double>& target) {
    // An empty value is a statement, not a mistake: it is how a file switches off a limit that the
    // defaults set.
    if (value.empty()) { // no limit at all
        target.reset();
        return {};
    }
    const std::optional<double> number = FiniteReal(value);
    if (!number)
        return Expects(key, "a number, or nothing for no limit", value);
    target = *number;
    return {};
}

std::string LimitText(const std::optional<double>& limit) {
    return limit ? RealText(*limit) : std::string();
}

// The order here is the order in which WriteSection puts the keys into a section. A key added here
// is read, written and edited without further code.
const std::array<Key<ChannelSettings>, 13> kChannelKeys = {{
    {"name",
     [](std::string_view, std::string_view value, ChannelSettings& s) -> ReadOutcome {
         s.name = value;
         return {};
     },
     [](const ChannelSettings& s) { return SingleLine(s.name); }},
    {"unit",
     [](std::string_view, std::string_view value, ChannelSettings& s) -> ReadOutcome {
         s.unit = value;
         return {};
     },
     [](const ChannelSettings& s) { return SingleLine(s.unit); }},
    {"scale",
     [](std::string_view key, std::string_view value, ChannelSettings& s) {
         return ReadRealInto(key, value, s.scale);
     },
     [](const ChannelSettings& s) { return RealText(s.scale); }},
    {"offset",
     [](std::string_view key, std::string_view value, ChannelSettings& s) {
         return ReadRealInto(key, value, s.offset);
     },
     [](const ChannelSettings& s) { return RealText(s.offset); }},
    {"decimals",
     [](std::string_view key, std::string_view value, ChannelSettings& s) -> ReadOutcome {
         // The message states the range in words, so it has to follow kMaxChannelDecimals.
         const std::optional<std::int64_t> number = WholeNumber(value, kMaxChannelDecimals);
         if (!number)
             return Expects(key, "a whole number from 0 to 15", value);
         s.decimals = static_cast<int>(*number);
         return {};
     },
     [](const ChannelSettings& s) { return std::to_string(s.decimals); }},
    {"colour",
     [](std::string_view key, std::string_view value, ChannelSettings& s) -> ReadOutcome {
         // The length and the '#' are checked before the digits, and the loop stops at the first
         // bad one. An empty value fails on its length before value[0] is touched.
         bool valid = value.size() == 7 && value[0] == '#';
         for (std::size_t i = 1; valid && i < value.size(); ++i)
             valid = IsHexDigit(value[i]);
         if (!valid)
             return Expects(key, "#RRGGBB", value);
         s.colour = value;
         // Stored in capitals, so #0a7fd2 and #0A7FD2 become the same text and do not count as a
         // change.
         for (char& c : s.colour)
             c = (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
         return {};
     },
     [](const ChannelSettings& s) { return s.colour; }},
    {"style",
     [](std::string_view key, std::string_view value, ChannelSettings& s) -> ReadOutcome {
         const std::optional<LineStyle> style = EnumFromText<LineStyle>(value, kStyleNames);
         if (!style)
             return Expects(key, "solid, dash, dot, dashdot or dashdotdot", value);
         s.style = *style;
         return {};
     },
     [](const ChannelSettings& s) {
         return std::string(kStyleNames[static_cast<std::size_t>(s.style)]);
     }},
    {"axis",
     [](std::string_view key, std::string_view value, ChannelSettings& s) -> ReadOutcome {
         const std::optional<PlotAxis> axis = EnumFromText<PlotAxis>(value, kAxisNames);
         if (!axis)
             return Expects(key, "left or right", value);
         s.axis = *axis;
         return {};
     },
     [](const ChannelSettings& s) {
         return std::string(kAxisNames[static_cast<std::size_t>(s.axis)]);
     }},
    {"plot",
     [](std::string_view key, std::string_view value, ChannelSettings& s) -> ReadOutcome {
         const std::optional<bool> plotted = IniYesNo(value);
         if (!plotted)
             return Expects(key, "yes or no", value);
         s.plotted = *plotted;
         return {};
     },
     [](const ChannelSettings& s) { return YesNoText(s.plotted); }},
    {"low",
     [](std::string_view key, std::string_view value, ChannelSettings& s) {
         return ReadLimitInto(key, value, s.low);
     },
     [](const ChannelSettings& s) { return LimitText(s.low); }},
    {"high",
     [](std::string_view key, std::string_view value, ChannelSettings& s) {
         return ReadLimitInto(key, value, s.high);
     },
     [](const ChannelSettings& s) { return LimitText(s.high); }},
    {"hysteresis",
     [](std::string_view key, std::string_view value, ChannelSettings& s) -> ReadOutcome {
         const std::optional<double> number = FiniteReal(value);
         // A negative hysteresis would move the way back to the far side of the limit, so that a
         // value could be beyond it when it starts and inside again with the next frame.
         if (!number || *number < 0.0)
             return Expects(key, "a number not below 0", value);
         s.hysteresis = *number;
         return {};
     },
     [](const ChannelSettings& s) { return RealText(s.hysteresis); }},
    {"min_duration_ms",
     [](std::string_view key, std::string_view value, ChannelSettings& s) -> ReadOutcome {
         const std::optional<std::int64_t> number = WholeNumber(value, kMaxMinDurationMs);
         if (!number)
             return Expects(key, "milliseconds from 0 to 86400000", value);
         s.minDuration = std::chrono::milliseconds(*number);
         return {};
     },
     [](const ChannelSettings& s) { return std::to_string(s.minDuration.count()); }},
}};

// The member is a template argument because a captured one would keep the lambdas from converting
// to function pointers.
template <bool LinkAlarmSettings::*Member>
Key<LinkAlarmSettings> LinkAlarmKey(std::string_view name) {
    return {name,
            [](std::string_view key, std::string_view value, LinkAlarmSettings& s) -> ReadOutcome {
                const std::optional<bool> on = IniYesNo(value);
                if (!on)
                    return Expects(key, "yes or no", value);
                s.*Member = *on;
                return {};
            },
            [](const LinkAlarmSettings& s) { return YesNoText(s.*Member); }};
}

const std::array<Key<LinkAlarmSettings>, 2> kLinkAlarmKeys = {
    LinkAlarmKey<&LinkAlarmSettings::stale>("stale"),
    LinkAlarmKey<&LinkAlarmSettings::lost>("lost"),
};

template <class Settings, std::size_t N>
ReadOutcome ReadKey(const std::array<Key<Settings>, N>& keys, std::string_view section,
                    std::string_view key, std::string_view value, Settings& settings) {
    // The table's spelling is passed on, not the file's, so "SCALE=x" is reported under the name
    // "scale".
    for (const Key<Settings>& candidate : keys)
        if (EqualsIgnoringAsciiCase(key, candidate.name))
            return candidate.read(candidate.name, value, settings);
    return "unknown key " + InQuotes(key) + " in [" + std::string(section) + "]";
}

template <class Settings, std::size_t N>
void WriteSection(std::string& text, std::string_view section,
                  const std::array<Key<Settings>, N>& keys, const Settings& settings,
                  const Settings& defaults) {
    // Gathered first, so that a section with nothing to say gets no header. Where the default has
    // a low limit and the map has none, the texts differ and "low=" is written, which reads back
    // as no limit.
    std::string body;
    for (const Key<Settings>& key : keys) {
        const std::string value = key.write(settings);
        if (value != key.write(defaults))
            body.append(key.name).append("=").append(value).append("\n");
    }
    if (body.empty())
        return;
    text.append("\n[").append(section).append("]\n").append(body);
}

template <class Settings, std::size_t N>
void EditSection(std::vector<IniEntryEdit>& edits, std::string_view section,
                 const std::array<Key<Settings>, N>& keys, const Settings& before,
                 const Settings& after, const Settings& defaults) {
    // Only keys whose text changed are touched. With a default scale of 1, going from 2 to 3 gives
    // an edit to "3", while going from 2 to 1 gives one without a value, as the default needs no
    // entry.
    for (const Key<Settings>& key : keys) {
        const std::string value = key.write(after);
        if (value == key.write(before))
            continue;
        std::optional<std::string> edited;
        if (value != key.write(defaults))
            edited = value;
        edits.push_back({std::string(section), std::string(key.name), std::move(edited)});
    }
}

// The values a kept section gives a key (in any case), in file order.
std::vector<std::string> ValuesOf(const ForeignSection* section, std::string_view key) {
    // No section gives no values, so every key of a newly added section counts as changed.
    std::vector<std::string> values;
    if (section)
        for (const auto& [name, value] : section->entries)
            if (EqualsIgnoringAsciiCase(name, key))
                values.push_back(value);
    return values;
}

const ForeignSection* FindForeign(const ChannelMap& map, std::string_view name) {
    // Spelling counts here as it does in SectionTarget, so names differing in case are separate
    // sections.
    for (const ForeignSection& section : map.foreignSections)
        if (section.name == name)
            return &section;
    return nullptr;
}

// A kept section's keys that changed: a key given a value gets it on every line, a key no
// longer there goes.
void EditForeignSection(std::vector<IniEntryEdit>& edits, const ForeignSection* before,
                        const ForeignSection& after) {
    if (before && before->entries == after.entries)
        return;
    for (std::size_t i = 0; i < after.entries.size(); ++i) {
        const std::string& key = after.entries[i].first;
        // A repeated key is handled once, where it first appears in any case. For a=1 followed by
        // A=2 the values are 1 and 2, and if they changed, one edit carries the last of them, 2.
        bool first = true;
        for (std::size_t j = 0; j < i && first; ++j)
            first = !EqualsIgnoringAsciiCase(after.entries[j].first, key);
        const std::vector<std::string> values = ValuesOf(&after, key);
        if (first && values != ValuesOf(before, key))
            edits.push_back({after.name, key, values.back()});
    }
    if (before)
        for (const auto& [key, value] : before->entries)
            if (ValuesOf(&after, key).empty())
                edits.push_back({after.name, key, std::nullopt});
}

// The reader's rule: a letter is its own section, [alarms] in any case, any other name as
// spelled.
bool SameMapSection(std::string_view name, std::string_view section) {
    // Handed to EditIniText, so that edits find their section by the same rule SectionTarget reads
    // by. If the two differed, an edit could miss the section its values came from.
    if (name.size() > 1 && EqualsIgnoringAsciiCase(name, kAlarmsSection))
        return EqualsIgnoringAsciiCase(section, kAlarmsSection);
    return name == section;
}

// Where the entries of the current section go.
struct Target {
    // None holds until the first header and has each entry reported; Skipped follows a bad header,
    // whose single report covers its entries.
    enum class Kind { None, Skipped, Channel, LinkAlarms, Foreign } kind = Kind::None;
    std::string section;
    ChannelSettings* channel = nullptr;
    // An index stays right when the list grows, where a pointer to the section might not.
    std::size_t foreign = 0; // index into the map's foreign sections
};

// A name of one character can only mean a channel, so [A] is skipped and not kept as foreign. A
// foreign name is added to the map at once, even if no entry follows.
Target SectionTarget(std::string_view name, ChannelMap& map) {
    Target target;
    target.section = name;
    if (name.size() == 1) {
        target.channel = map.Find(name[0]);
        target.kind = target.channel ? Target::Kind::Channel : Target::Kind::Skipped;
        return target;
    }
    if (EqualsIgnoringAsciiCase(name, kAlarmsSection)) {
        target.kind = Target::Kind::LinkAlarms;
        return target;
    }
    // A section met twice gathers its entries in one, so writing it back reads the same.
    target.kind = Target::Kind::Foreign;
    // When nothing matches, the loop ends with the index at the list's size, which is just where
    // the new section is then appended.
    for (target.foreign = 0; target.foreign < map.foreignSections.size(); ++target.foreign)
        if (map.foreignSections[target.foreign].name == name)
            return target;
    map.foreignSections.push_back({std::string(name), {}});
    return target;
}

} // namespace

// Anything else, an empty text included, gives no answer, and the caller words the complaint.
std::optional<bool> IniYesNo(std::string_view text) {
    for (std::string_view yes : {"yes", "true", "on", "1"})
        if (EqualsIgnoringAsciiCase(text, yes))
            return true;
    for (std::string_view no : {"no", "false", "off", "0"})
        if (EqualsIgnoringAsciiCase(text, no))
            return false;
    return std::nullopt;
}

std::string InQuotes(std::string_view text) {
    if (text.size() <= kLongestQuote)
        return "\"" + std::string(text) + "\"";
    // Cut before a character's continuation bytes, so the excerpt stays whole UTF-8.
    std::size_t cut = kLongestQuote;
    // Continuation bytes have the form 10xxxxxx. If the cut falls on the second byte of a
    // character, it moves back by one and the whole character is left out. The text is longer than
    // the cut, so text[cut] exists.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return "\"" + std::string(text.substr(0, cut)) + "...\"";
}

namespace {

// Editors on Windows may start a UTF-8 file with a byte-order mark; it belongs to no line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view WithoutByteOrderMark(std::string_view text) {
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    return text;
}

} // namespace

// Starts from a copy of the defaults and lays the file over it, so a key that is missing or
// refused keeps its default. Problems do not stop the reading; each is listed with its line,
// counted from 1.
ChannelMapReading ReadChannelMap(std::string_view text, const ChannelMap& defaults) {
    text = WithoutByteOrderMark(text);
    ChannelMapReading reading{defaults, {}};
    ChannelMap& map = reading.map;
    Target target;
    const auto report = [&reading](std::size_t line, std::string message) {
        reading.problems.push_back({line, std::move(message)});
    };

    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        const IniLine line = ReadIniLine(text.substr(0, end));
        // The last line may lack its line feed. The text always gets shorter here, which is what
        // ends the loop, and every case below may therefore simply continue.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        switch (line.kind) {
        case IniLineKind::Blank:
            continue;
        case IniLineKind::Header:
            if (line.name.empty()) {
                report(lineNumber, "not a section header: " + InQuotes(line.text));
                // Leaving the old target in place would put the entries that follow into the
                // section before.
                target = {Target::Kind::Skipped, {}, nullptr, 0};
                continue;
            }
            target = SectionTarget(line.name, map);
            if (target.kind == Target::Kind::Skipped)
                report(lineNumber, "[" + std::string(line.name) +
                                       "] is not a channel (G-Z, g-z); its entries are skipped");
            continue;
        case IniLineKind::Malformed:
            report(lineNumber, "not a key=value entry: " + InQuotes(line.text));
            continue;
        case IniLineKind::Entry:
            break;
        }
        // Stays empty when the entry was taken or deliberately passed over, so a line yields at
        // most one report.
        ReadOutcome outcome;
        switch (target.kind) {
        case Target::Kind::None:
            outcome = "entry before any section: " + InQuotes(line.text);
            break;
        case Target::Kind::Skipped:
            break; // reported with its header
        case Target::Kind::Channel:
            outcome = ReadKey(kChannelKeys, target.section, line.key, line.value, *target.channel);
            break;
        case Target::Kind::LinkAlarms:
            outcome = ReadKey(kLinkAlarmKeys, target.section, line.key, line.value, map.linkAlarms);
            break;
        case Target::Kind::Foreign:
            // Kept as read and unchecked, repeats included, so that WriteChannelMap can give them
            // back.
            map.foreignSections[target.foreign].entries.emplace_back(line.key, line.value);
            break;
        }
        if (!outcome.empty())
            report(lineNumber, std::move(outcome));
    }
    return reading;
}

// The text holds differences only, so it must be read with the same defaults to give the same map.
// Channels come first in letter order, then the link alarms, then the foreign sections.
std::string WriteChannelMap(const ChannelMap& map, const ChannelMap& defaults) {
    std::string text(kHeaderComment);
    for (char letter : kChannelLetters)
        WriteSection(text, std::string_view(&letter, 1), kChannelKeys, *map.Find(letter),
                     *defaults.Find(letter));
    WriteSection(text, kAlarmsSection, kLinkAlarmKeys, map.linkAlarms, defaults.linkAlarms);
    for (const ForeignSection& section : map.foreignSections) {
        // Foreign text passes through SingleLine as well: a line feed in a name or value would
        // otherwise break it into lines of their own.
        text.append("\n[").append(SingleLine(section.name)).append("]\n");
        for (const auto& [key, value] : section.entries)
            text.append(SingleLine(key)).append("=").append(SingleLine(value)).append("\n");
    }
    return text;
}

// Turns the differences between two maps into edits of the existing text, instead of writing it
// anew. The map in before should be the one the text stands for, since a key that is equal in both
// gets no edit even if the text says otherwise.
std::string EditChannelMapText(std::string_view text, const ChannelMap& before,
                               const ChannelMap& after, const ChannelMap& defaults) {
    std::vector<IniEntryEdit> edits;
    for (char letter : kChannelLetters)
        EditSection(edits, std::string_view(&letter, 1), kChannelKeys, *before.Find(letter),
                    *after.Find(letter), *defaults.Find(letter));
    EditSection(edits, kAlarmsSection, kLinkAlarmKeys, before.linkAlarms, after.linkAlarms,
                defaults.linkAlarms);
    for (const ForeignSection& section : after.foreignSections)
        EditForeignSection(edits, FindForeign(before, section.name), section);
    // The mark stays where the operator's editor put it.
    const std::string_view mark = text.substr(0, text.size() - WithoutByteOrderMark(text).size());
    // The edits work on the text without the mark, as the reader does; left in, it would be part
    // of the first line and could hide a header there.
    return std::string(mark) + EditIniText(WithoutByteOrderMark(text), edits, SameMapSection);
}

} // namespace torvane
