// Edits an INI file's text the way an operator would by hand: only the entries that change are
// touched, everything else (comments, blank lines, order, unknown entries, malformed lines, line
// ends) stays byte for byte. Lines are read as the channel map's reader reads them: split at
// line feeds, blanks and a carriage return around them ignored, ";" or "#" starting a comment,
// "[name]" a section header, "key=value" an entry.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace torvane {

// One setting to change in the text.
struct IniEntryEdit {
    std::string section;
    std::string key;                  // matched in any case
    std::optional<std::string> value; // none: the entry goes
};

// Whether a section header's name (trimmed) is `section`: the file's reader decides which
// names are the same section.
using IniSectionMatch = bool (*)(std::string_view name, std::string_view section);

// `text` with the edits made, each as follows.
// - A value is put on every line that holds the key in a section of that name (a key given
//   twice would otherwise let the older one win); on the line only the value is replaced, its
//   indentation, the key as spelled, the blanks and the line end stay.
// - A key the sections lack is added below the last entry of the last such section; a section
//   the file lacks is added at its end, after a blank line, with all its new keys.
// - An entry that goes is deleted with its line, wherever the key stands in such a section.
// New lines end as the file's first line does (CR LF or LF). A line feed in a value is written
// as a blank. Edits are made in their order; a second edit of the same key wins.
std::string EditIniText(std::string_view text, std::span<const IniEntryEdit> edits,
                        IniSectionMatch sameSection);

} // namespace torvane
