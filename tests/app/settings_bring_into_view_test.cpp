// Bringing a restored window back onto the screen.
#include "app/ini_prop_storage.h"
#include "settings_test_support.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

void PrintTo(const QPoint& point, std::ostream* os) {
    *os << "(" << point.x() << ", " << point.y() << ")";
}

namespace torvane {
namespace {

using testing::PrintTo;
using testing::RowName;

struct ViewRow {
    std::string name;
    QPoint position;
    QSize size;
    QPoint expected;
};

class SettingsBringIntoView : public ::testing::TestWithParam<ViewRow> {};

// The rows are written for the one 800 x 800 screen of the offscreen platform.
TEST_P(SettingsBringIntoView, MovesOnlyAWindowOutsideEveryScreen) {
    if (QGuiApplication::platformName() != "offscreen")
        GTEST_SKIP() << "needs the offscreen platform's screen";
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));

    QWidget window;
    window.resize(GetParam().size);
    window.move(GetParam().position);
    BringIntoView(window);
    EXPECT_EQ(window.pos(), GetParam().expected);
    EXPECT_EQ(window.size(), GetParam().size);
}

const ViewRow kViewRows[] = {
    {"PartlyLeftOfOriginStays", {-8, 137}, {729, 510}, {-8, 137}},
    {"OverlappingFarCornerStays", {799, 799}, {729, 510}, {799, 799}},
    {"BeyondRightEdgeMovedIn", {5000, 100}, {729, 510}, {71, 100}},
    {"AboveTopEdgeMovedWhollyIn", {100, -3000}, {729, 510}, {71, 0}},
    {"JustLeftOfScreenMovedIn", {-729, 137}, {729, 510}, {0, 137}},
    {"BelowAndLeftMovedIn", {-5000, 5000}, {729, 510}, {0, 290}},
    {"LargerThanScreenGoesToCorner", {3000, 3000}, {1000, 900}, {0, 0}},
    // A window of no size still needs one pixel on the screen, not a place on its edge.
    {"NoSizeOffScreenMovedIn", {900, 100}, {0, 0}, {799, 100}},
};
INSTANTIATE_TEST_SUITE_P(Rows, SettingsBringIntoView, ::testing::ValuesIn(kViewRows), RowName());

} // namespace
} // namespace torvane
