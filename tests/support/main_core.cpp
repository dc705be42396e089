// Test entry for tests that need no Qt.
#include "test_support/temp_cwd.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    torvane::testing::InstallTempCwd();
    return RUN_ALL_TESTS();
}
