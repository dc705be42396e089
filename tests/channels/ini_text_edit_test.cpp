// The INI text edit: the lines an edit touches change as an operator would change them, every
// other byte of the file stays.
#include "channels/ini_text_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvane {
namespace ini_text_edit_test {

// Compares section names byte for byte, so "T" and "t" would be two sections. It has no say over
// keys: the table still expects "name" to match "Name" and "NAME", so that folding has to happen
// inside EditIniText.
bool SameName(std::string_view name, std::string_view section) {
    return name == section;
}

// The value sits in an optional, so even an empty string is a value to write and differs from the
// nullopt that Remove passes.
IniEntryEdit Set(std::string section, std::string key, std::string value) {
    return {std::move(section), std::move(key), std::move(value)};
}

// A nullopt in the value's place marks the entry for removal. Unlike a Set, it is not expected to
// create a section or key that the text lacks.
IniEntryEdit Remove(std::string section, std::string key) {
    return {std::move(section), std::move(key), std::nullopt};
}

// Both texts are whole files compared byte for byte, so a lost CR or trailing blank fails the row.
// The order of the edits matters too: b, then a removal, then c for one key must leave c.
struct EditRow {
    const char* name;
    std::string before;
    std::vector<IniEntryEdit> edits;
    std::string after;
};

// Edits are gathered by section, not written in the order given. With U name, T unit, U plot, the
// T entry goes into the existing [T], and both U entries share one new [U] header at the end. In
// the last row the inner line feed becomes a blank and the trailing CR leaves nothing behind;
// written raw, the value would spill onto a second line.
TEST(IniTextEdit, OnlyTheEditedLinesChange) {
    const std::vector<EditRow> rows = {
        {"no edits: the text as it was, malformed lines and all",
         "; mine\n\n[a\nx\n =1\n[b]\nk = v \r\nlast",
         {},
         "; mine\n\n[a\nx\n =1\n[b]\nk = v \r\nlast"},
        {"a value replaced on its line: indentation, key spelling, blanks, CR LF kept",
         "[T]\r\n  Name =  old  \r\n; name=commented\r\n",
         {Set("T", "name", "new")},
         "[T]\r\n  Name =  new  \r\n; name=commented\r\n"},
        {"an empty value replaced",
         "[T]\nlow=\nhigh= \r\n",
         {Set("T", "low", "1"), Set("T", "high", "2")},
         "[T]\nlow=1\nhigh=2 \r\n"},
        {"a key given twice takes the value on both lines",
         "[T]\nname=a\n[U]\nname=u\n[T]\nname=b\n",
         {Set("T", "name", "c")},
         "[T]\nname=c\n[U]\nname=u\n[T]\nname=c\n"},
        {"a new key goes below the last entry of the last such section, before blanks and "
         "comments",
         "[T]\nname=a\n[T]\nunit=V\n\n; the next one\n[U]\nname=u\n",
         {Set("T", "scale", "2")},
         "[T]\nname=a\n[T]\nunit=V\nscale=2\n\n; the next one\n[U]\nname=u\n"},
        {"a new key below a header with no entries",
         "[T]\n; nothing yet\n",
         {Set("T", "plot", "yes")},
         "[T]\nplot=yes\n; nothing yet\n"},
        {"a new key after a last line without a line feed",
         "[T]\nname=a",
         {Set("T", "unit", "V")},
         "[T]\nname=a\nunit=V\n"},
        {"a new section at the end after a blank line, with the file's line end",
         "; mine\r\n[T]\r\nname=a\r\n",
         {Set("U", "name", "u"), Set("T", "unit", "V"), Set("U", "plot", "yes")},
         "; mine\r\n[T]\r\nname=a\r\nunit=V\r\n\r\n[U]\r\nname=u\r\nplot=yes\r\n"},
        {"a new section in an empty file", "", {Set("T", "name", "a")}, "[T]\nname=a\n"},
        {"a new section after a last line without a line feed",
         "[T]\nname=a",
         {Set("U", "name", "u")},
         "[T]\nname=a\n\n[U]\nname=u\n"},
        {"an entry removed with its line, wherever the key stands",
         "[T]\nname=a\nscale=2\nNAME = b\r\n[U]\nname=u\n",
         {Remove("T", "name")},
         "[T]\nscale=2\n[U]\nname=u\n"},
        {"removing a key the file does not hold changes nothing",
         "[T]\nname=a\n",
         {Remove("T", "unit"), Remove("U", "name")},
         "[T]\nname=a\n"},
        {"entries under a malformed header or before any section are no section's",
         "name=top\n[T\nname=x\n[]\nname=y\n",
         {Set("T", "name", "a")},
         "name=top\n[T\nname=x\n[]\nname=y\n\n[T]\nname=a\n"},
        {"a line that is not an entry stays, and is no entry to add below",
         "[T]\nname\n=no key\n",
         {Set("T", "name", "a")},
         "[T]\nname=a\nname\n=no key\n"},
        {"the later of two edits of one key wins",
         "[T]\nname=a\n",
         {Set("T", "name", "b"), Remove("T", "NAME"), Set("T", "Name", "c")},
         "[T]\nname=c\n"},
        {"a line feed in a value is written as a blank",
         "[T]\n",
         {Set("T", "name", "two\nlines\r")},
         "[T]\nname=two lines\n"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's name
    // tells which one failed.
    for (const EditRow& row : rows)
        EXPECT_EQ(EditIniText(row.before, row.edits, SameName), row.after) << row.name;
}

TEST(IniTextEdit, TheReadersRuleTellsWhichSectionsAreTheSame) {
    const auto anyCase = [](std::string_view name, std::string_view section) {
        // The sizes are compared first because this form of std::equal reads as many characters
        // from section as name has, and would run past the end of a shorter one.
        return name.size() == section.size() &&
               std::equal(name.begin(), name.end(), section.begin(), [](char a, char b) {
                   // std::tolower is undefined for negative values other than EOF, and a plain
                   // char may be negative, hence the casts.
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    const std::vector<IniEntryEdit> edits = {Set("alarms", "stale", "no")};
    // The comparison needs equal lengths, so "[ Alarms ]" can match only if its inner blanks are
    // gone before the names are compared. The header itself keeps its spelling.
    EXPECT_EQ(EditIniText("[ Alarms ]\nstale=yes\n", edits, anyCase), "[ Alarms ]\nstale=no\n");
    // With the exact comparison "Alarms" is a different section, so its entry stays and [alarms]
    // is appended after a blank line.
    EXPECT_EQ(EditIniText("[ Alarms ]\nstale=yes\n", edits, SameName),
              "[ Alarms ]\nstale=yes\n\n[alarms]\nstale=no\n");
}

} // namespace ini_text_edit_test
} // namespace torvane
