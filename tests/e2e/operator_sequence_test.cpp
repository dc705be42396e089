// A scripted run as an operator meets it on a real desktop: typed on the "Sequences" page, run,
// and ended mid-ramp by Escape, by a dialog opening and by closing the console, after each of
// which only the repeated stops reach the robot.
#include "operator_desktop.h"
#include "test_support/event_wait.h"

#include <gtest/gtest.h>

namespace torvane::testing {
namespace operator_sequence_test {

// Places in the window on the "Sequences" page.
constexpr Spot kEditor{200, 300};
constexpr Spot kRunButton{223, 174};
constexpr Spot kConfigTab{90, 141};
constexpr Spot kAboutButton{674, 210};

class OperatorSequenceTest : public OperatorDesktopTest {
protected:
    OperatorSequenceTest() {
        moreSettings_ = {QStringLiteral("PageControl_ActivePage=TabSequences")};
    }

    void TypeSequence(const QStringList& lines) {
        Click(kEditor);
        for (const QString& line : lines) {
            Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), line});
            Keys(QStringLiteral("key"), QStringLiteral("Return"));
        }
    }

    // A ramp run until its set-points reach the robot.
    void RunARamp() {
        TypeSequence({QStringLiteral("ramp m0 1000 m1 1000 over 10s"), QStringLiteral("stop")});
        Click(kRunButton);
        const std::string first = Next();
        ASSERT_FALSE(first.empty()) << "the run sends its set-point at once";
        EXPECT_NE(first, kStop);
        Drain();
    }

    // The stop within kStopWithin (after a set-point already on its way), then only stops;
    // how many.
    int StopsSoonAndOnly() {
        std::string next = Next(kStopWithin);
        while (!next.empty() && next != kStop)
            next = Next(kStopWithin);
        EXPECT_EQ(next, kStop) << "no stop within " << kStopWithin.count() << " ms";
        int stops = next == kStop ? 1 : 0;
        for (next = Next(1s); !next.empty(); next = Next(1s)) {
            EXPECT_EQ(next, kStop) << "moving again after the stop";
            ++stops;
        }
        return stops;
    }
};

TEST_F(OperatorSequenceTest, ADialogOpeningMidRunEndsItInRepeatedStops) {
    RunARamp();
    Click(kConfigTab);
    Click(kAboutButton);
    EXPECT_GE(StopsSoonAndOnly(), 5);
    Screenshot(QStringLiteral("sequence-dialog"));
}

TEST_F(OperatorSequenceTest, ClosingMidRunEndsItInRepeatedStops) {
    RunARamp();
    Xdotool({QStringLiteral("key"), QStringLiteral("--window"), window_, QStringLiteral("alt+F4")});
    EXPECT_GE(StopsSoonAndOnly(), 5);
    EXPECT_TRUE(WaitUntil([this] { return !console_.Running(); }, 5s));
}

TEST_F(OperatorSequenceTest, EscapeMidRampEndsTheRunInRepeatedStops) {
    TypeSequence({QStringLiteral("ramp m0 1000 m1 1000 over 10s"), QStringLiteral("stop")});
    Screenshot(QStringLiteral("sequence-typed"));
    Click(kRunButton);
    // The ramp's set-points at the drive rate, rising.
    const std::string first = Next();
    ASSERT_FALSE(first.empty()) << "the run sends its set-point at once";
    EXPECT_NE(first, kStop);
    WaitUntil([] { return false; }, 500ms);
    Screenshot(QStringLiteral("sequence-running"));
    Drain();
    Keys(QStringLiteral("key"), QStringLiteral("Escape"));
    std::string next = Next(kStopWithin);
    while (!next.empty() && next != kStop)
        next = Next(kStopWithin); // a set-point already on its way
    EXPECT_EQ(next, kStop) << "no stop within " << kStopWithin.count() << " ms of Escape";
    int stops = 1;
    for (next = Next(1s); !next.empty(); next = Next(1s)) {
        EXPECT_EQ(next, kStop) << "moving again after Escape";
        ++stops;
    }
    EXPECT_GE(stops, 5) << "the stop is repeated";
    Screenshot(QStringLiteral("sequence-escaped"));
}

} // namespace operator_sequence_test
} // namespace torvane::testing
