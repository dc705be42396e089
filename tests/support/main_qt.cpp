// Test entry for tests that need a QApplication; widgets render offscreen unless the
// caller chose a platform.
#include "temp_cwd.h"

#include <QApplication>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    QApplication app(argc, argv);
    torvane::testing::InstallTempCwd();
    return RUN_ALL_TESTS();
}
