// Test entry for tests that need a QApplication; widgets render offscreen unless the
// caller chose a platform.
#include "test_support/temp_cwd.h"

#include "harness/offscreen.h"

#include <QApplication>

int main(int argc, char** argv) {
    torvane::harness::UseOffscreenUnlessChosen();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    QApplication app(argc, argv);
    torvane::testing::InstallTempCwd();
    return RUN_ALL_TESTS();
}
