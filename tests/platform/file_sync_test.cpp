// Syncing a C runtime descriptor, the form QFileDevice::handle() gives on every system: the
// system's handle behind it is found and synced.
#include "platform/file_sync.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace torvane::testing {
namespace file_sync_test {

int DescriptorOf(std::FILE* file) {
#ifdef _WIN32
    return _fileno(file);
#else
    return fileno(file);
#endif
}

TEST(SyncDescriptorToDisk, SyncsAWrittenFile) {
    std::FILE* file = std::fopen("synced.txt", "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_GE(std::fputs("kept", file), 0);
    ASSERT_EQ(std::fflush(file), 0);

    EXPECT_EQ(platform::SyncDescriptorToDisk(DescriptorOf(file)), std::nullopt);
    ASSERT_EQ(std::fclose(file), 0);

    std::ifstream in("synced.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
}

} // namespace file_sync_test
} // namespace torvane::testing
