// The settings file "config.ini" as text: how its bytes are read into sections, comments and
// keys, and how that content is written back. Plain bytes, no encoding is assumed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

// Removes the characters of codes 0 to 32 (blanks and control characters) from both ends.
std::string_view TrimControls(std::string_view text);

// The content of an INI file. Reading never fails: every byte sequence is some content.
//
// Lines are trimmed and empty ones dropped, so a rewritten file differs from its source in
// blanks and line ends only. Lines before the first section header, and lines in a section
// that are neither comments nor keys, are kept as they stand and written back in place. A
// key line with nothing before its "=" is a key with an empty name, which no lookup uses.
class IniFile {
public:
    static IniFile Parse(std::string_view bytes);

    // Every line ends with CR LF, sections are separated by one empty line, and the byte
    // order mark comes back when the source had one.
    std::string Serialize() const;

    // The value of the first key named `key` in the first section named `section`, both
    // without regard to ASCII letter case; nullopt when there is no such section or key.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

    // Replaces the value of the key that Value() finds, leaving the key's spelling as it is;
    // otherwise adds the key at the end of that section, creating the section at the end of
    // the file when there is none.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);

    bool HasByteOrderMark() const { return byteOrderMark_; }

private:
    // A key line when `value` is set (`text` is then the key's name); otherwise a comment or
    // other line, kept as `text`.
    struct Entry {
        std::string text;
        std::optional<std::string> value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    bool byteOrderMark_ = false;
    std::vector<std::string> leadingLines_;
    std::vector<Section> sections_;
};

} // namespace torvane
