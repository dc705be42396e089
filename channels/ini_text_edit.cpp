// The INI text edit: the file is split into lines once, each edit finds its lines, and the
// text is put together again from the untouched lines and the edited ones.
#include "channels/ini_text_edit.h"

#include "channels/ascii_case.h"
#include "channels/ini_line.h"

#include <vector>

namespace torvane {
namespace {

constexpr std::size_t kNoSection = static_cast<std::size_t>(-1);

struct Line {
    std::string_view whole;   // with its line feed, if it has one
    std::string_view content; // without it
    enum class Kind { Other, Header, Entry } kind = Kind::Other;
    std::string_view name;           // a header's section name; empty for a malformed header
    std::string_view key;            // an entry's key
    std::string_view value;          // an entry's value, within `content`
    std::size_t header = kNoSection; // the header line of the section the line is in
};

std::vector<Line> Lines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t header = kNoSection;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        Line line;
        line.whole = text.substr(0, next);
        line.content = text.substr(0, end);
        text.remove_prefix(next);
        const IniLine read = ReadIniLine(line.content);
        if (read.kind == IniLineKind::Header) {
            line.kind = Line::Kind::Header;
            line.name = read.name;
            header = line.name.empty() ? kNoSection : lines.size();
        } else if (read.kind == IniLineKind::Entry) {
            line.kind = Line::Kind::Entry;
            line.key = read.key;
            line.value = read.value;
        }
        line.header = line.kind == Line::Kind::Header ? kNoSection : header;
        lines.push_back(line);
    }
    return lines;
}

// A value as one line, without the blanks the reader would drop anyway.
std::string OneLine(std::string_view value) {
    std::string line(value);
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    return std::string(TrimmedIniText(line));
}

// The entry's line with its value replaced: everything before the value and after it stays.
std::string WithValue(const Line& line, std::string_view value) {
    const std::size_t start =
        line.value.empty() ? line.content.find('=') + 1
                           : static_cast<std::size_t>(line.value.data() - line.content.data());
    std::string edited(line.whole.substr(0, start));
    edited += value;
    edited += line.whole.substr(start + line.value.size());
    return edited;
}

void EndLine(std::string& text, std::string_view lineEnd) {
    if (!text.empty() && text.back() != '\n')
        text += lineEnd;
}

} // namespace

std::string EditIniText(std::string_view text, std::span<const IniEntryEdit> edits,
                        IniSectionMatch sameSection) {
    const std::vector<Line> lines = Lines(text);
    const std::size_t firstFeed = text.find('\n');
    const std::string_view lineEnd =
        firstFeed != std::string_view::npos && firstFeed > 0 && text[firstFeed - 1] == '\r' ? "\r\n"
                                                                                            : "\n";

    const auto sameKey = [&](const IniEntryEdit& a, const IniEntryEdit& b) {
        return sameSection(a.section, b.section) && EqualsIgnoringAsciiCase(a.key, b.key);
    };
    const auto inSection = [&](const Line& line, const IniEntryEdit& edit) {
        return line.header != kNoSection && sameSection(lines[line.header].name, edit.section);
    };

    // Per line: the edit that decides it; per line: the entries to add after it.
    std::vector<const IniEntryEdit*> lineEdit(lines.size(), nullptr);
    std::vector<std::vector<const IniEntryEdit*>> addedAfter(lines.size());
    std::vector<std::vector<const IniEntryEdit*>> newSections; // in the order first asked for
    for (std::size_t e = 0; e < edits.size(); ++e) {
        const IniEntryEdit& edit = edits[e];
        bool later = false;
        for (std::size_t f = e + 1; f < edits.size() && !later; ++f)
            later = sameKey(edit, edits[f]);
        if (later)
            continue; // the later edit wins

        bool found = false;
        std::size_t lastOfSection = kNoSection; // the last such section's header or last entry
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& line = lines[i];
            if (line.kind == Line::Kind::Header && !line.name.empty() &&
                sameSection(line.name, edit.section)) {
                lastOfSection = i;
            } else if (line.kind == Line::Kind::Entry && inSection(line, edit)) {
                lastOfSection = i;
                if (EqualsIgnoringAsciiCase(line.key, edit.key)) {
                    lineEdit[i] = &edit;
                    found = true;
                }
            }
        }
        if (found || !edit.value)
            continue;
        if (lastOfSection != kNoSection) {
            addedAfter[lastOfSection].push_back(&edit);
            continue;
        }
        bool grouped = false;
        for (auto& section : newSections)
            if (sameSection(edit.section, section.front()->section)) {
                section.push_back(&edit);
                grouped = true;
                break;
            }
        if (!grouped)
            newSections.push_back({&edit});
    }

    std::string edited;
    edited.reserve(text.size() + 64);
    const auto addEntry = [&](const IniEntryEdit& edit) {
        EndLine(edited, lineEnd);
        edited.append(edit.key).append("=").append(OneLine(*edit.value)).append(lineEnd);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (!lineEdit[i])
            edited += line.whole;
        else if (lineEdit[i]->value)
            edited += WithValue(line, OneLine(*lineEdit[i]->value));
        for (const IniEntryEdit* edit : addedAfter[i])
            addEntry(*edit);
    }
    for (const auto& section : newSections) {
        EndLine(edited, lineEnd);
        if (!edited.empty())
            edited += lineEnd;
        edited.append("[").append(section.front()->section).append("]").append(lineEnd);
        for (const IniEntryEdit* edit : section)
            addEntry(*edit);
    }
    return edited;
}

} // namespace torvane
