// Syncing a file to the disk: what Qt still buffers is written first, and a file that is not
// open is reported rather than counted as synced.
#include "platform/sync_file.h"

#include <QFile>

#include <gtest/gtest.h>

namespace torvane::testing {
namespace sync_file_test {

TEST(SyncToDisk, WritesWhatQtStillBuffersAndReportsSuccess) {
    QFile file("synced.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)); // buffered: the bytes wait in Qt at first
    ASSERT_EQ(file.write("kept"), 4);

    EXPECT_EQ(platform::SyncToDisk(file), std::nullopt);

    QFile reader("synced.txt");
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    EXPECT_EQ(reader.readAll(), "kept");
}

TEST(SyncToDisk, AFileThatIsNotOpenIsAFailure) {
    QFile file("never-opened.txt");
    const std::optional<QString> failure = platform::SyncToDisk(file);
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->isEmpty());
}

} // namespace sync_file_test
} // namespace torvane::testing
