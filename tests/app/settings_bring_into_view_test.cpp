// Making a restored window usable: a size it can be worked with and its title bar on a screen.
#include "app/ini_prop_storage.h"
#include "settings_test_support.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

void PrintTo(const QPoint& point, std::ostream* os) {
    *os << "(" << point.x() << ", " << point.y() << ")";
}

void PrintTo(const QSize& size, std::ostream* os) {
    *os << size.width() << " x " << size.height();
}

namespace torvane {
namespace settings_bring_into_view_test {

using testing::PrintTo;
using testing::RowName;

struct ViewRow {
    std::string name;
    QPoint position;
    QSize size;
    QPoint expected;
    QSize expectedSize = {}; // empty: the size stays
};

class SettingsBringIntoView : public ::testing::TestWithParam<ViewRow> {};

// The rows are written for the one 800 x 800 screen of the offscreen platform, where a window
// that is not shown has no frame of its own; a title bar then counts as 32 pixels high.
TEST_P(SettingsBringIntoView, LeavesAUsableWindowWithItsTitleBarOnTheScreen) {
    if (QGuiApplication::platformName() != "offscreen")
        GTEST_SKIP() << "needs the offscreen platform's screen";
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));

    QWidget window;
    window.resize(GetParam().size);
    window.move(GetParam().position);
    BringIntoView(window);
    EXPECT_EQ(window.pos(), GetParam().expected);
    EXPECT_EQ(window.size(),
              GetParam().expectedSize.isEmpty() ? GetParam().size : GetParam().expectedSize);
}

constexpr int kLowest = std::numeric_limits<int>::min();
constexpr int kHighest = std::numeric_limits<int>::max();

const ViewRow kViewRows[] = {
    // Valid places and sizes stay exactly as stored.
    {"PlaceOnScreenStays", {40, 50}, {700, 480}, {40, 50}},
    {"SmallestSizeStays", {10, 20}, {400, 300}, {10, 20}},
    {"WholeScreenStays", {0, 0}, {800, 800}, {0, 0}},
    // Windows keeps a window snapped to an edge 8 pixels past it, inside an invisible border.
    {"InvisibleBorderPastLeftEdgeStays", {-8, 137}, {729, 510}, {-8, 137}},
    {"InvisibleBorderPastTopEdgeStays", {-8, -8}, {729, 510}, {-8, -8}},
    {"TitleBarOnBottomEdgeStays", {50, 776}, {729, 510}, {50, 776}},
    // A title bar that is not wholly on the screen: the window goes wholly onto it.
    {"PastTheInvisibleBorderMovedIn", {-9, 137}, {729, 510}, {0, 137}},
    {"TitleBarHalfAboveMovedIn", {100, -20}, {600, 400}, {100, 0}},
    {"TitleBarBelowBottomEdgeMovedIn", {50, 777}, {729, 510}, {50, 290}},
    {"OverlappingFarCornerMovedIn", {799, 799}, {729, 510}, {71, 290}},
    {"BeyondRightEdgeMovedIn", {5000, 100}, {729, 510}, {71, 100}},
    {"AboveTopEdgeMovedWhollyIn", {100, -3000}, {729, 510}, {71, 0}},
    {"JustLeftOfScreenMovedIn", {-729, 137}, {729, 510}, {0, 137}},
    {"BelowAndLeftMovedIn", {-5000, 5000}, {729, 510}, {0, 290}},
    // Sizes: never below 400 x 300, never above the screen's available area.
    {"TooSmallGrown", {100, 100}, {20, 23}, {100, 100}, {400, 300}},
    {"NarrowGrownInWidthOnly", {100, 100}, {120, 600}, {100, 100}, {400, 600}},
    {"GrownPastTheRightEdgeMovedIn", {700, 100}, {0, 0}, {400, 100}, {400, 300}},
    {"WiderThanScreenShrunk", {0, 0}, {5000, 300}, {0, 0}, {800, 300}},
    {"LargerThanScreenShrunkToItsCorner", {3000, 3000}, {1000, 900}, {0, 0}, {800, 800}},
    // What a config.ini with out-of-range numbers gives: width 0 (99999999999 is no integer),
    // height -5, and the extreme positions.
    {"OutOfRangeNumbers", {kLowest, kHighest}, {0, -5}, {0, 500}, {400, 300}},
    {"ExtremeCornerOtherWay", {kHighest, kLowest}, {729, 510}, {71, 0}},
};
INSTANTIATE_TEST_SUITE_P(Rows, SettingsBringIntoView, ::testing::ValuesIn(kViewRows), RowName());

} // namespace settings_bring_into_view_test
} // namespace torvane
