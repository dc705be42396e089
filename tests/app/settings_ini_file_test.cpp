// The INI text model: what a file's bytes mean, and the bytes a rewrite produces.
#include "app/ini_file.h"
#include "settings_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace torvane {
namespace settings_ini_file_test {

using testing::PrintTo;
using testing::RowName;
using namespace std::string_literals;

// --- Reading: which value a lookup finds --------------------------------------------------

struct LookupRow {
    std::string name;
    // Raw bytes of a whole file, line ends included. A row that holds a NUL byte needs the s
    // suffix on its literal, because building a std::string from a plain literal stops at the
    // first NUL.
    std::string file;
    std::string section;
    std::string key;
    // nullopt means the lookup finds no key. An empty string means something else: the key is
    // there, with nothing after its equals sign.
    std::optional<std::string> expected;
};

class IniLookup : public ::testing::TestWithParam<LookupRow> {};

TEST_P(IniLookup, FindsTheValue) {
    const LookupRow& row = GetParam();
    EXPECT_EQ(IniFile::Parse(row.file).Value(row.section, row.key), row.expected);
}

// A lone CR ends a line, so CR CR LF gives an empty line after the header and k is still found in
// Main. A header without its closing bracket opens no section, which leaves k=v with none. Where
// two sections share a name, the second is not searched even if the first lacks the key. A byte
// order mark past the start of the file stays part of the key name, so the name no longer equals
// k.
const LookupRow kLookupRows[] = {
    {"PlainKey", "[Main]\r\nk=v\r\n", "Main", "k", "v"},
    {"SectionAndKeyIgnoreAsciiCase", "[mAIN]\r\nFMain_Left=7\r\n", "Main", "fmain_LEFT", "7"},
    {"NonAsciiLettersAreNotFolded", "[Main]\r\n\xC3\xA9=1\r\n", "Main", "\xC3\x89", std::nullopt},
    {"BlanksAroundNameAndValueRemoved", "[Main]\r\n  k  =  9633  \r\n", "Main", "k", "9633"},
    {"ControlCharactersAroundLineRemoved", "[Main]\r\n\t\x01k=v\x1F\x00\r\n"s, "Main", "k", "v"},
    {"InnerBlanksKept", "[Main]\r\nk=a  b\r\n", "Main", "k", "a  b"},
    {"ValueMayHoldEquals", "[Main]\r\nk=a=b\r\n", "Main", "k", "a=b"},
    {"QuotesArePartOfValue", "[Main]\r\nk=\"v\"\r\n", "Main", "k", "\"v\""},
    {"EmptyValueIsPresent", "[Main]\r\nk=\r\n", "Main", "k", ""},
    {"LineWithoutEqualsIsNoKey", "[Main]\r\nk\r\n", "Main", "k", std::nullopt},
    {"CommentIsNoKey", "[Main]\r\n;k=v\r\n", "Main", ";k", std::nullopt},
    {"FirstKeyWins", "[Main]\r\nk=1\r\nK=2\r\n", "Main", "k", "1"},
    {"FirstSectionWins", "[Main]\r\na=1\r\n[MAIN]\r\nk=2\r\n", "Main", "k", std::nullopt},
    {"OtherSectionNotSearched", "[Other]\r\nk=v\r\n[Main]\r\n", "Main", "k", std::nullopt},
    {"LinesBeforeFirstSectionBelongToNone", "k=v\r\n[Main]\r\n", "Main", "k", std::nullopt},
    {"MissingSection", "[Other]\r\nk=v\r\n", "Main", "k", std::nullopt},
    {"SectionNameNotTrimmedInsideBrackets", "[ Main ]\r\nk=v\r\n", "Main", "k", std::nullopt},
    {"HeaderNeedsClosingBracket", "[Main\r\nk=v\r\n", "Main", "k", std::nullopt},
    {"CrOnlyLineEnds", "[Main]\rk=v\r", "Main", "k", "v"},
    {"LfOnlyLineEnds", "[Main]\nk=v\n", "Main", "k", "v"},
    {"CrCrLfIsTwoLineEnds", "[Main]\r\r\nk=v", "Main", "k", "v"},
    {"LastLineWithoutLineEnd", "[Main]\r\nk=v", "Main", "k", "v"},
    {"ByteOrderMarkRemoved", "\xEF\xBB\xBF[Main]\r\nk=v\r\n", "Main", "k", "v"},
    {"ByteOrderMarkOnlyAtStart", "[Main]\r\n\xEF\xBB\xBFk=v\r\n", "Main", "k", std::nullopt},
    // Bytes 0x80 and above are no control characters, though a signed char says they are.
    {"Utf8BytesAtEndsNotTrimmed", "[Main]\r\nk=Gr\xC3\xBC\xC3\x9F\r\n", "Main", "k",
     "Gr\xC3\xBC\xC3\x9F"},
    {"DeleteCharacterNotTrimmed", "[Main]\r\nk=v\x7F\r\n", "Main", "k", "v\x7F"},
};
INSTANTIATE_TEST_SUITE_P(Rows, IniLookup, ::testing::ValuesIn(kLookupRows), RowName());

// --- Writing back what was read ---------------------------------------------------------

struct RewriteRow {
    std::string name;
    std::string file;
    std::string expected;
};

class IniRewrite : public ::testing::TestWithParam<RewriteRow> {};

// Nothing is changed between reading and writing, so any difference between file and expected is
// normalisation alone.
TEST_P(IniRewrite, WritesTheContentBack) {
    EXPECT_EQ(IniFile::Parse(GetParam().file).Serialize(), GetParam().expected);
}

// Blank lines are rebuilt, not copied. Two of them between [A] and [B] come out as one, the one
// after b=2 disappears, and adjacent sections with none between them gain one. Lines ahead of the
// first section get no such blank line after them. Blanks go from both sides of a name and a
// value, so "  a =  1 " becomes "a=1".
const RewriteRow kRewriteRows[] = {
    {"EmptyFileStaysEmpty", "", ""},
    {"CrLfAfterEveryLineIncludingLast", "[A]\na=1", "[A]\r\na=1\r\n"},
    {"CrOnlyBecomesCrLf", "[A]\ra=1\r", "[A]\r\na=1\r\n"},
    {"OneEmptyLineBetweenSectionsNoneAfterLast", "[A]\r\na=1\r\n\r\n\r\n[B]\r\nb=2\r\n\r\n",
     "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
    {"EmptySectionsKept", "[A]\r\n[B]\r\n", "[A]\r\n\r\n[B]\r\n"},
    {"BlanksAroundEqualsDropped", "[A]\r\n  a =  1 \r\n", "[A]\r\na=1\r\n"},
    {"CommentsKeptInPlace", "[A]\r\n; first\r\na=1\r\n;second\r\n",
     "[A]\r\n; first\r\na=1\r\n;second\r\n"},
    {"LinesBeforeFirstSectionKeptAtTop", " ; about\r\nstray=1\r\n[A]\r\na=1\r\n",
     "; about\r\nstray=1\r\n[A]\r\na=1\r\n"},
    {"OtherLinesKeptInPlace", "[A]\r\nno equals here\r\n#hash\r\na=1\r\n",
     "[A]\r\nno equals here\r\n#hash\r\na=1\r\n"},
    {"KeyWithEmptyNameKept", "[A]\r\n = v\r\n", "[A]\r\n=v\r\n"},
    {"ByteOrderMarkRestored", "\xEF\xBB\xBF[A]\na=1\n", "\xEF\xBB\xBF[A]\r\na=1\r\n"},
    {"ByteOrderMarkOfEmptyFileKept", "\xEF\xBB\xBF", "\xEF\xBB\xBF"},
};
INSTANTIATE_TEST_SUITE_P(Rows, IniRewrite, ::testing::ValuesIn(kRewriteRows), RowName());

// --- Storing a value ----------------------------------------------------------------------

struct SetValueRow {
    std::string name;
    std::string file;
    std::string key;
    std::string value;
    std::string expected;
};

class IniSetValue : public ::testing::TestWithParam<SetValueRow> {};

TEST_P(IniSetValue, StoresInSectionMain) {
    const SetValueRow& row = GetParam();
    IniFile file = IniFile::Parse(row.file);
    // The section is fixed, so the rows reach the other cases through the file: Main absent,
    // present twice, or spelled in another case.
    file.SetValue("Main", row.key, row.value);
    EXPECT_EQ(file.Serialize(), row.expected);
}

// A replaced key keeps its spelling from the file: storing 3 under FMain_Top turns FMAIN_TOP=1
// into FMAIN_TOP=3. Of two equal keys the first one changes, which is also the one a lookup
// returns, so a stored value can be read back. A new key goes after the section's last line, here
// ;note, and ahead of the blank line that separates [B].
const SetValueRow kSetValueRows[] = {
    {"ReplacedInPlaceKeepingKeyCase", "[Main]\r\nFMAIN_TOP=1\r\nb=2\r\n", "FMain_Top", "3",
     "[Main]\r\nFMAIN_TOP=3\r\nb=2\r\n"},
    {"OnlyFirstOfTwoKeysReplaced", "[Main]\r\nk=1\r\nk=2\r\n", "k", "3",
     "[Main]\r\nk=3\r\nk=2\r\n"},
    {"AddedAtEndOfSectionBeforeNext", "[Main]\r\na=1\r\n;note\r\n\r\n[B]\r\nb=2\r\n", "k", "v",
     "[Main]\r\na=1\r\n;note\r\nk=v\r\n\r\n[B]\r\nb=2\r\n"},
    {"AddedToFirstOfTwoSections", "[Main]\r\n[main]\r\nk=1\r\n", "k", "v",
     "[Main]\r\nk=v\r\n\r\n[main]\r\nk=1\r\n"},
    {"SectionFoundInOtherCase", "[MAIN]\r\n", "k", "v", "[MAIN]\r\nk=v\r\n"},
    {"SectionAddedAtEndOfFile", "[B]\r\nb=2\r\n", "k", "v", "[B]\r\nb=2\r\n\r\n[Main]\r\nk=v\r\n"},
    {"SectionAddedToEmptyFile", "", "k", "v", "[Main]\r\nk=v\r\n"},
    {"SectionAddedAfterLeadingLines", "stray\r\n", "k", "v", "stray\r\n[Main]\r\nk=v\r\n"},
    {"EmptyValueWritten", "[Main]\r\nk=1\r\n", "k", "", "[Main]\r\nk=\r\n"},
    {"CommentLookingLikeKeyUntouched", "[Main]\r\n;k=1\r\n", "k", "v", "[Main]\r\n;k=1\r\nk=v\r\n"},
    {"KeyBeforeFirstSectionUntouched", "k=1\r\n[Main]\r\n", "k", "v", "k=1\r\n[Main]\r\nk=v\r\n"},
    {"ByteOrderMarkKept", "\xEF\xBB\xBF[Main]\r\n", "k", "v", "\xEF\xBB\xBF[Main]\r\nk=v\r\n"},
};
INSTANTIATE_TEST_SUITE_P(Rows, IniSetValue, ::testing::ValuesIn(kSetValueRows), RowName());

// --- Trimming -----------------------------------------------------------------------------

struct TrimRow {
    std::string name;
    std::string text;
    std::string expected;
};

class TrimControlsRows : public ::testing::TestWithParam<TrimRow> {};

// The limit is exact: a space, code 32, is removed and "!", code 33, stays. The byte 0xA0 is 160
// as an unsigned code but -96 in a signed char, so a signed comparison with 32 would strip it.
TEST_P(TrimControlsRows, RemovesCodesUpTo32AtBothEnds) {
    EXPECT_EQ(TrimControls(GetParam().text), GetParam().expected);
}

// The texts with a leading NUL are built with an explicit length, 5 and 7 bytes. Without it the
// string would end at that NUL and leave nothing to trim.
const TrimRow kTrimRows[] = {
    {"Empty", "", ""},
    {"OnlyControls", std::string("\0\t \x1F ", 5), ""},
    {"BothEnds", std::string("\0 a b\r\n", 7), "a b"},
    {"HighBytesKept", "\xA0x\xA0", "\xA0x\xA0"},
    {"SymbolAfterSpaceKept", "!x!", "!x!"},
};
INSTANTIATE_TEST_SUITE_P(Rows, TrimControlsRows, ::testing::ValuesIn(kTrimRows), RowName());

} // namespace settings_ini_file_test
} // namespace torvane
