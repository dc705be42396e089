// The recording file: whole appends read back in order, an existing file emptied, failures
// reported with the system's message, and StillAt() telling when the path no longer leads to
// the open file.
#include "platform/append_only_file.h"

#include "test_support/row_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace torvane::testing {
namespace append_only_file_test {

using platform::AppendOnlyFile;
using testing::PrintTo;
using testing::RowName;

// Takes AppendOnlyFile through Create, Append and Close and compares the bytes on disk with those
// appended. These calls return nullopt on success and a message on failure, hence the comparisons
// with nullopt. The StillAt rows change the path between Create and the question, then append and
// close, because a lost path must not stop the recording. Paths are relative, so the files land in
// the working directory, and the tests share this name: each relies on Create to empty what an
// earlier one left.
const std::filesystem::path kRecording = "recording.csv";

// Binary mode keeps CR LF pairs as they are on Windows, so the comparison sees the real bytes. A
// file that cannot be opened reads as an empty string.
std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct AppendRow {
    std::string name;
    std::vector<std::string> appends;
    std::string file;
};

class AppendOnlyFileAppends : public ::testing::TestWithParam<AppendRow> {};

TEST_P(AppendOnlyFileAppends, ReadBackInOrder) {
    AppendOnlyFile file;
    ASSERT_EQ(file.Create(kRecording), std::nullopt);
    for (const std::string& bytes : GetParam().appends)
        ASSERT_EQ(file.Append(bytes), std::nullopt);
    // Closed before reading back, so the comparison does not depend on what an open file may still
    // hold.
    ASSERT_EQ(file.Close(), std::nullopt);
    EXPECT_EQ(Contents(kRecording), GetParam().file);
}

// CrLfAndNulKept gives its length, 6, because a plain literal would end at the NUL after 3 bytes.
// LargeAppend passes 1 << 20 = 1048576 bytes in a single call.
INSTANTIATE_TEST_SUITE_P(
    Rows, AppendOnlyFileAppends,
    ::testing::Values(
        AppendRow{"Nothing", {}, ""}, AppendRow{"OneLine", {"time,left\n"}, "time,left\n"},
        AppendRow{"LinesInOrder", {"a\n", "b\n", "c\n"}, "a\nb\nc\n"},
        AppendRow{"EmptyAppendChangesNothing", {"a\n", "", "b\n"}, "a\nb\n"},
        // Bytes are written as they are: no line-end translation on Windows.
        AppendRow{"CrLfAndNulKept", {std::string("x\r\n\0y\n", 6)}, std::string("x\r\n\0y\n", 6)},
        AppendRow{"LargeAppend", {std::string(1 << 20, 'z')}, std::string(1 << 20, 'z')}),
    RowName());

TEST(AppendOnlyFile, CreateEmptiesAnExistingFile) {
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // Create. Its 14 bytes outnumber the 4 written later, so a file merely overwritten from the
    // start would show a leftover tail.
    std::ofstream(kRecording, std::ios::binary) << "old recording\n";
    AppendOnlyFile file;
    ASSERT_EQ(file.Create(kRecording), std::nullopt);
    ASSERT_EQ(file.Append("new\n"), std::nullopt);
    ASSERT_EQ(file.Close(), std::nullopt);
    EXPECT_EQ(Contents(kRecording), "new\n");
}

TEST(AppendOnlyFile, ACreateThatFailsGivesTheSystemsMessage) {
    AppendOnlyFile file;
    // The parent folder does not exist, and Create must report that rather than make it.
    const std::optional<std::string> failure = file.Create("no-such-folder/recording.csv");
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->empty());
    EXPECT_FALSE(file.IsOpen());
}

TEST(AppendOnlyFile, ClosingAClosedFileIsNoFailure) {
    AppendOnlyFile file;
    EXPECT_EQ(file.Close(), std::nullopt);
    ASSERT_EQ(file.Create(kRecording), std::nullopt);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Close(), std::nullopt);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Close(), std::nullopt);
}

// What happens to the path while the file is open, and whether it still leads there.
enum class PathChange { None, Renamed, Removed, Replaced, FolderRenamed };

struct StillAtRow {
    std::string name;
    PathChange change;
    bool stillAt;
};

class AppendOnlyFileStillAt : public ::testing::TestWithParam<StillAtRow> {};

TEST_P(AppendOnlyFileStillAt, FollowsThePath) {
    // An existing folder is no error here: create_directory then just returns false.
    std::filesystem::create_directory("session");
    const std::filesystem::path path = std::filesystem::path("session") / kRecording;
    AppendOnlyFile file;
    ASSERT_EQ(file.Create(path), std::nullopt);
    switch (GetParam().change) {
    case PathChange::None:
        break;
    case PathChange::Renamed:
        std::filesystem::rename(path, "session/moved.csv");
        break;
    case PathChange::Removed: {
        std::filesystem::remove(path);
        // With an error code, exists reports trouble through it instead of throwing. A name that
        // is still there means the row's condition was not reached, so the test is skipped.
        std::error_code error;
        if (std::filesystem::exists(path, error))
            GTEST_SKIP() << "this system removes an open file only once it is closed (Wine)";
        break;
    }
    case PathChange::Replaced:
        std::filesystem::rename(path, "session/moved.csv");
        // The open file is moved away first, so this makes a second file under the old name.
        // StillAt must therefore compare the files themselves: finding something at the path is
        // not enough.
        std::ofstream(path, std::ios::binary) << "another file\n";
        break;
    case PathChange::FolderRenamed:
        // The file keeps its own name, but the path runs through the old folder name and no longer
        // resolves.
        std::filesystem::rename("session", "session-moved");
        break;
    }
    EXPECT_EQ(file.StillAt(path), GetParam().stillAt);
    // Appending goes on, to the file wherever it is now.
    EXPECT_EQ(file.Append("after\n"), std::nullopt);
    EXPECT_EQ(file.Close(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Rows, AppendOnlyFileStillAt,
                         ::testing::Values(StillAtRow{"Unchanged", PathChange::None, true},
                                           StillAtRow{"Renamed", PathChange::Renamed, false},
                                           StillAtRow{"Removed", PathChange::Removed, false},
                                           StillAtRow{"Replaced", PathChange::Replaced, false},
                                           StillAtRow{"FolderRenamed", PathChange::FolderRenamed,
                                                      false}),
                         RowName());

} // namespace append_only_file_test
} // namespace torvane::testing
