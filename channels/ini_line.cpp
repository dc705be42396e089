/*
 * Sorts one line of INI text into header, entry, malformed or neither, first trimming the blanks
 * around it. Name, key and value are views into the caller's text, so that text must outlive the
 * result.
 */
#include "channels/ini_line.h"

namespace torvane {

std::string_view TrimmedIniText(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

IniLine ReadIniLine(std::string_view line) {
    IniLine read;
    read.text = TrimmedIniText(line);
    const std::string_view text = read.text;
    if (text.empty() || text.front() == ';' || text.front() == '#')
        return read;
    if (text.front() == '[') {
        read.kind = IniLineKind::Header;
        // An unclosed header such as "[a" keeps kind Header with an empty name.
        if (text.size() >= 2 && text.back() == ']')
            read.name = TrimmedIniText(text.substr(1, text.size() - 2));
        return read;
    }
    // The first equals sign splits, so "a=b=c" gives value "b=c"; "=x" stays Malformed.
    const std::size_t equals = text.find('=');
    read.kind = IniLineKind::Malformed;
    if (equals == std::string_view::npos)
        return read;
    read.key = TrimmedIniText(text.substr(0, equals));
    if (read.key.empty())
        return read;
    read.kind = IniLineKind::Entry;
    read.value = TrimmedIniText(text.substr(equals + 1));
    return read;
}

} // namespace torvane
