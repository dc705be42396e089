// One line of the console's own INI files (channels.ini), as their reader and their editor both
// take it: the blanks (spaces, tabs, a carriage return) around the line, a section name, a key
// and a value are ignored; ";" or "#" starts a comment; "[name]" is a section header;
// "key=value" is an entry.
#pragma once

#include <string_view>

namespace torvane {

enum class IniLineKind {
    Blank,     // empty, or a comment
    Header,    // "[name]"; a header without a name ("[", "[ ]", "[x") has an empty one
    Entry,     // "key=value" with a key
    Malformed, // anything else
};

struct IniLine {
    IniLineKind kind = IniLineKind::Blank;
    std::string_view text;  // the line without the blanks around it
    std::string_view name;  // a header's section name
    std::string_view key;   // an entry's key
    std::string_view value; // an entry's value
};

// `line`, without its line feed.
IniLine ReadIniLine(std::string_view line);

// `text` without the blanks around it.
std::string_view TrimmedIniText(std::string_view text);

} // namespace torvane
