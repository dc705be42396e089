// Stops at the edges of driving, as an operator meets them on a real desktop: two drive keys let
// go in one burst, and the robot's address retyped while the robot moves.
#include "operator_desktop.h"
#include "test_support/event_wait.h"

#include <gtest/gtest.h>

namespace torvane::testing {
namespace operator_stops_test {

// Places in the window (the design layout).
constexpr Spot kDriveButton{624, 206};
constexpr Spot kGoButton{594, 178};
constexpr Spot kUdpSendPortField{480, 62};

// Driving with Up and Left, both let go in one burst (as two fingers lifting together do): the
// robot stops, in either order.
TEST_F(OperatorDesktopTest, TwoDriveKeysLetGoTogetherStop) {
    Click(kDriveButton);
    for (const QString& order : {QStringLiteral("Left Up"), QStringLiteral("Up Left")}) {
        Keys(QStringLiteral("keydown"), QStringLiteral("Up"));
        EXPECT_EQ(Next(), kGo);
        Keys(QStringLiteral("keydown"), QStringLiteral("Left"));
        EXPECT_FALSE(Next().empty());
        Drain();
        QStringList keyUp{QStringLiteral("keyup"), QStringLiteral("--delay"), QStringLiteral("0")};
        keyUp.append(order.split(u' '));
        Xdotool(keyUp);
        // The stop, then nothing but its repeats: no key is left held.
        std::string next = Next(kStopWithin);
        while (!next.empty() && next != kStop)
            next = Next(kStopWithin); // a steady set-point already on its way
        EXPECT_EQ(next, kStop) << order.toStdString();
        for (next = Next(1s); !next.empty(); next = Next(1s))
            EXPECT_EQ(next, kStop) << order.toStdString() << ": moving after both keys went up";
        Screenshot(QStringLiteral("two-keys-let-go-") + order.split(u' ').join(u'-'));
    }
}

// Go, then the operator starts typing another robot's port into "UDP Send Port": the robot that
// was set moving gets the stops at the edit; one that got no motion since gets none later.
TEST_F(OperatorDesktopTest, EditingTheTargetStopsTheRobotWhereItWas) {
    Click(kGoButton);
    EXPECT_EQ(Next(), kGo);
    Click(kUdpSendPortField);
    Keys(QStringLiteral("key"), QStringLiteral("End"));
    Keys(QStringLiteral("key"), QStringLiteral("1")); // another port on this machine
    EXPECT_GE(StopsOnly(), 5) << "the edit stops the robot where it was, repeated";
    Screenshot(QStringLiteral("target-edited"));
    Click(kGoButton); // to the new target, where nothing listens
    EXPECT_EQ(Next(500ms), "");
    Keys(QStringLiteral("key"), QStringLiteral("Escape"));
    EXPECT_EQ(Next(500ms), "") << "this robot got no motion since its stop";
}

} // namespace operator_stops_test
} // namespace torvane::testing
