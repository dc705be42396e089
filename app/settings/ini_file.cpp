// Reading and writing the INI text of the settings file.
#include "app/ini_file.h"

#include "channels/ascii_case.h"

#include <algorithm>

namespace torvane {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

bool IsControlOrBlank(char c) {
    // Without the cast, bytes above 127 would be negative where char is signed and would be
    // trimmed as blanks, cutting UTF-8 text at its ends.
    return static_cast<unsigned char>(c) <= 32;
}

// Splits at CR, LF or CR LF; a last line without a line end still counts.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
    // The views point into `bytes` and hold only as long as it does; Parse copies what it keeps.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
        if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n')
            ++start;
    }
    return lines;
}

// First section of that name, or nullptr; const or not as `sections` is.
template <class Sections> auto FindSection(Sections& sections, std::string_view name) {
    // Of sections with the same name only the first is ever found; later ones are still written
    // back. The pointer returned is valid until a section is added.
    auto it = std::ranges::find_if(
        sections, [name](const auto& s) { return EqualsIgnoringAsciiCase(s.name, name); });
    return it == sections.end() ? nullptr : &*it;
}

// First key line of that name, or nullptr.
template <class Section> auto FindKey(Section& section, std::string_view key) {
    auto it = std::ranges::find_if(section.entries, [key](const auto& e) {
        // Testing the value first keeps a comment or a bare line "Width" from passing as the key
        // Width.
        return e.value && EqualsIgnoringAsciiCase(e.text, key);
    });
    return it == section.entries.end() ? nullptr : &*it;
}

bool IsSectionHeader(std::string_view line) {
    // The length test guards front() and back() on an empty line. "[]" is a header with an empty
    // name.
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

} // namespace

std::string_view TrimControls(std::string_view text) {
    while (!text.empty() && IsControlOrBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsControlOrBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

IniFile IniFile::Parse(std::string_view bytes) {
    IniFile file;
    if (bytes.starts_with(kByteOrderMark)) {
        file.byteOrderMark_ = true;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    for (std::string_view raw : SplitLines(bytes)) {
        const std::string_view line = TrimControls(raw);
        if (line.empty())
            continue;
        if (IsSectionHeader(line)) {
            // The name is taken exactly as it stands between the brackets, inner blanks included,
            // so that it is written back unchanged.
            file.sections_.push_back({std::string(line.substr(1, line.size() - 2)), {}});
            continue;
        }
        if (file.sections_.empty()) {
            file.leadingLines_.emplace_back(line);
            continue;
        }
        auto& entries = file.sections_.back().entries;
        const std::size_t equals = line.find('=');
        // The semicolon is tested before any splitting, so ";Width=5" stays a comment and is not a
        // key.
        if (line.front() == ';' || equals == std::string_view::npos) {
            entries.push_back({std::string(line), std::nullopt});
            continue;
        }
        // Only the first "=" separates: "A = b=c" becomes the name "A" with the value "b=c".
        entries.push_back({std::string(TrimControls(line.substr(0, equals))),
                           std::string(TrimControls(line.substr(equals + 1)))});
    }
    return file;
}

std::string IniFile::Serialize() const {
    std::string out;
    if (byteOrderMark_)
        out += kByteOrderMark;
    for (const std::string& line : leadingLines_)
        out.append(line).append(kLineEnd);
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        // Parse drops empty lines, so these separators do not pile up as the file is read and
        // saved again.
        if (i > 0)
            out += kLineEnd;
        out.append("[").append(sections_[i].name).append("]").append(kLineEnd);
        for (const Entry& entry : sections_[i].entries) {
            out += entry.text;
            // The test is for a value being set, not for its length: an empty one is written as
            // "Key=" and reads back as a key.
            if (entry.value)
                out.append("=").append(*entry.value);
            out += kLineEnd;
        }
    }
    return out;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
    const auto* found = FindSection(sections_, section);
    const auto* entry = found == nullptr ? nullptr : FindKey(*found, key);
    // A key with nothing after its "=" yields an empty string, which callers can tell from
    // nullopt.
    return entry == nullptr ? std::nullopt : entry->value;
}

void IniFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    auto* found = FindSection(sections_, section);
    if (found == nullptr) {
        sections_.push_back({std::string(section), {}});
        // Taken after the insertion, which may move the whole vector.
        found = &sections_.back();
    }
    if (auto* entry = FindKey(*found, key))
        entry->value = std::string(value);
    else
        found->entries.push_back({std::string(key), std::string(value)});
}

} // namespace torvane
