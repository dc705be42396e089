// GamepadLink against gamepads attached to SDL as virtual joysticks: which controller it takes,
// when, what its stick and shoulder buttons come to, and the stop when it is pulled out.
#include "links/gamepad_link.h"

#include "harness/virtual_gamepad.h"
#include "test_support/event_wait.h"
#include "test_support/row_name.h"

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace torvane {

void PrintTo(const GamepadState& state, std::ostream* out) {
    *out << "{connected " << state.connected << ", \"" << state.name.toStdString() << "\", x "
         << state.x << ", y " << state.y << ", deadMan " << state.deadMan << "}";
}

namespace gamepad_link_test {

using namespace std::chrono_literals;
using harness::VirtualGamepad;
using testing::ProcessEventsFor;
using testing::RowName;
using testing::WaitUntil;

// Looks for a controller being plugged in this often, so the tests need not wait a second.
constexpr std::chrono::milliseconds kSlowInterval = 50ms;
// Ten polls with a controller open: room for anything that should not be emitted to show up.
constexpr std::chrono::milliseconds kQuietPeriod = 100ms;

constexpr Sint16 kAxisMax = 32767;
constexpr Sint16 kAxisMin = -32768;

const std::string kPadName = "Torvane test pad";
const std::string kOtherPadName = "Torvane second pad";

// What the link emitted, in order, as text: "controller <name>" and "state <name> x y held".
class LinkRecorder {
public:
    explicit LinkRecorder(GamepadLink& link) {
        QObject::connect(&link, &GamepadLink::StateChanged, &context_,
                         [this](const GamepadState& state) {
                             states.push_back(state);
                             log.push_back(Describe(state));
                         });
        QObject::connect(
            &link, &GamepadLink::ControllerChanged, &context_, [this](const QString& name) {
                log.push_back("controller " + (name.isEmpty() ? "none" : name.toStdString()));
            });
    }

    static std::string Describe(const GamepadState& state) {
        if (!state.connected)
            return "state none";
        char values[64];
        std::snprintf(values, sizeof values, " %.2f %.2f %s", state.x, state.y,
                      state.deadMan ? "held" : "released");
        return "state " + state.name.toStdString() + values;
    }

    bool WaitForEntries(std::size_t count) {
        return WaitUntil([&] { return log.size() >= count; });
    }
    // Forgets what was recorded so far.
    void Clear() {
        log.clear();
        states.clear();
    }

    std::vector<std::string> log;
    std::vector<GamepadState> states;

private:
    QObject context_;
};

class GamepadLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        link.SetPollIntervals(GamepadLink::kDefaultFastInterval, kSlowInterval);
    }

    // Plugs a pad in and waits until the link has it open.
    void PlugInAndWait(VirtualGamepad& pad) {
        ASSERT_TRUE(pad.Plugged()) << pad.Error();
        ASSERT_TRUE(WaitUntil([&] { return link.State().connected; }));
    }

    GamepadLink link;
    LinkRecorder recorder{link};
};

TEST_F(GamepadLinkTest, ControllerPluggedInDuringARunIsPickedUp) {
    link.SetPollIntervals(GamepadLink::kDefaultFastInterval, GamepadLink::kDefaultSlowInterval);
    ASSERT_TRUE(link.Start()) << link.LastError().toStdString();
    ProcessEventsFor(kQuietPeriod);
    EXPECT_TRUE(recorder.log.empty()) << "something was emitted with no controller there";
    EXPECT_EQ(link.PollInterval(), GamepadLink::kDefaultSlowInterval);

    VirtualGamepad pad(kPadName);
    ASSERT_TRUE(pad.Plugged()) << pad.Error();
    ASSERT_TRUE(recorder.WaitForEntries(2));
    EXPECT_EQ(recorder.log,
              (std::vector<std::string>{"controller " + kPadName,
                                        "state " + kPadName + " 0.00 0.00 released"}));
    EXPECT_EQ(link.PollInterval(), GamepadLink::kDefaultFastInterval);
}

TEST_F(GamepadLinkTest, ControllerPresentAtStartIsOpenedByStart) {
    VirtualGamepad pad(kPadName);
    ASSERT_TRUE(pad.Plugged()) << pad.Error();
    ASSERT_TRUE(pad.IsGameController());
    ASSERT_TRUE(link.Start()) << link.LastError().toStdString();
    EXPECT_EQ(recorder.log,
              (std::vector<std::string>{"controller " + kPadName,
                                        "state " + kPadName + " 0.00 0.00 released"}));
}

// A joystick SDL maps as no game controller is passed over, before and after it is plugged in.
TEST_F(GamepadLinkTest, OnlyGameControllersAreTaken) {
    VirtualGamepad plain("Torvane plain joystick", VirtualGamepad::Kind::PlainJoystick);
    ASSERT_TRUE(plain.Plugged()) << plain.Error();
    ASSERT_FALSE(plain.IsGameController());
    ASSERT_TRUE(link.Start());
    VirtualGamepad later("Torvane later joystick", VirtualGamepad::Kind::PlainJoystick);
    ASSERT_TRUE(later.Plugged()) << later.Error();
    ProcessEventsFor(kSlowInterval * 3);
    EXPECT_TRUE(recorder.log.empty());

    VirtualGamepad pad(kPadName);
    PlugInAndWait(pad);
    EXPECT_EQ(recorder.log.front(), "controller " + kPadName);
}

// One input changed on an open pad, and the state that must come of it (or none).
struct InputRow {
    const char* name;
    bool isAxis;
    int input;    // SDL_GameControllerAxis or SDL_GameControllerButton
    Sint16 value; // the axis value, or 1 for a button pressed
    bool emits;
    double x;
    double y;
    bool deadMan;
};
using testing::PrintTo;

class GamepadInputTest : public GamepadLinkTest, public ::testing::WithParamInterface<InputRow> {};

TEST_P(GamepadInputTest, InputArrivesAsTheState) {
    const InputRow& row = GetParam();
    VirtualGamepad pad(kPadName);
    ASSERT_TRUE(link.Start());
    PlugInAndWait(pad);
    recorder.Clear();

    if (row.isAxis)
        pad.SetAxis(static_cast<SDL_GameControllerAxis>(row.input), row.value);
    else
        pad.SetButton(static_cast<SDL_GameControllerButton>(row.input), row.value != 0);

    if (!row.emits) {
        ProcessEventsFor(kQuietPeriod);
        EXPECT_TRUE(recorder.log.empty()) << recorder.log.front();
        return;
    }
    ASSERT_TRUE(recorder.WaitForEntries(1));
    ProcessEventsFor(kQuietPeriod);
    ASSERT_EQ(recorder.states.size(), 1U) << "one change, one state";
    const GamepadState expected{true, QString::fromStdString(kPadName), row.x, row.y, row.deadMan};
    EXPECT_EQ(recorder.states.front(), expected);
    EXPECT_EQ(link.State(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, GamepadInputTest,
    ::testing::Values(InputRow{"LeftStickFullRight", true, SDL_CONTROLLER_AXIS_LEFTX, kAxisMax,
                               true, 1.0, 0.0, false},
                      InputRow{"LeftStickFullLeftClamped", true, SDL_CONTROLLER_AXIS_LEFTX,
                               kAxisMin, true, -1.0, 0.0, false},
                      InputRow{"LeftStickHalfBack", true, SDL_CONTROLLER_AXIS_LEFTY, 16384, true,
                               0.0, 16384.0 / 32767.0, false},
                      InputRow{"LeftStickFullAhead", true, SDL_CONTROLLER_AXIS_LEFTY, kAxisMin,
                               true, 0.0, -1.0, false},
                      InputRow{"LeftShoulderIsTheDeadMan", false,
                               SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1, true, 0.0, 0.0, true},
                      InputRow{"RightShoulderIsTheDeadMan", false,
                               SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1, true, 0.0, 0.0, true},
                      InputRow{"RightStickIsNotListenedTo", true, SDL_CONTROLLER_AXIS_RIGHTX,
                               kAxisMax, false, 0.0, 0.0, false},
                      InputRow{"TriggerIsNotTheDeadMan", true, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
                               kAxisMax, false, 0.0, 0.0, false},
                      InputRow{"ButtonAIsNotTheDeadMan", false, SDL_CONTROLLER_BUTTON_A, 1, false,
                               0.0, 0.0, false}),
    RowName());

TEST_F(GamepadLinkTest, NothingIsEmittedWhileNothingChanges) {
    VirtualGamepad pad(kPadName);
    ASSERT_TRUE(link.Start());
    PlugInAndWait(pad);
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTY, kAxisMin);
    pad.SetButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    ASSERT_TRUE(WaitUntil([&] { return link.State().deadMan && link.State().y == -1.0; }));
    recorder.Clear();

    ProcessEventsFor(kQuietPeriod);
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTY, kAxisMin);
    pad.SetButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    ProcessEventsFor(kQuietPeriod);
    EXPECT_TRUE(recorder.log.empty()) << recorder.log.front();
}

// Pulled out while driving: the first thing emitted is the stop, with nothing between (SDL
// itself centres the axes and lets go of the buttons of a joystick that goes away).
TEST_F(GamepadLinkTest, UnpluggedWhileDrivingStopsFirst) {
    VirtualGamepad pad(kPadName);
    ASSERT_TRUE(link.Start());
    PlugInAndWait(pad);
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, kAxisMax);
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTY, kAxisMin);
    pad.SetButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    ASSERT_TRUE(WaitUntil([&] { return link.State().deadMan && link.State().y == -1.0; }));
    recorder.Clear();

    pad.Unplug();
    ASSERT_TRUE(recorder.WaitForEntries(2));
    ProcessEventsFor(kQuietPeriod);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"state none", "controller none"}));
    EXPECT_EQ(link.State(), GamepadState{});
    EXPECT_EQ(link.PollInterval(), kSlowInterval) << "still polling fast with nothing to poll";
}

// With two pads, pulling out the open one stops, then takes the other.
TEST_F(GamepadLinkTest, UnpluggedControllerIsFollowedByAnother) {
    VirtualGamepad first(kPadName);
    VirtualGamepad second(kOtherPadName);
    ASSERT_TRUE(second.Plugged()) << second.Error();
    ASSERT_TRUE(link.Start());
    PlugInAndWait(first);
    ASSERT_EQ(link.State().name.toStdString(), kPadName);
    first.SetButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    second.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, kAxisMin);
    ASSERT_TRUE(WaitUntil([&] { return link.State().deadMan; }));
    recorder.Clear();

    first.Unplug();
    ASSERT_TRUE(recorder.WaitForEntries(4));
    EXPECT_EQ(recorder.log, (std::vector<std::string>{
                                "state none", "controller none", "controller " + kOtherPadName,
                                "state " + kOtherPadName + " -1.00 0.00 released"}));
    EXPECT_EQ(link.PollInterval(), GamepadLink::kDefaultFastInterval);
}

// Regression: SDL's event layer installs handlers that turn SIGINT and SIGTERM into an event of
// its queue; with the link started, the console no longer stopped on either.
TEST(GamepadLinkSignals, StartLeavesTheProcessSignalHandlersAlone) {
    struct sigaction interruptBefore {};
    struct sigaction terminateBefore {};
    sigaction(SIGINT, nullptr, &interruptBefore);
    sigaction(SIGTERM, nullptr, &terminateBefore);

    GamepadLink link;
    ASSERT_TRUE(link.Start()) << link.LastError().toStdString();
    struct sigaction interruptAfter {};
    struct sigaction terminateAfter {};
    sigaction(SIGINT, nullptr, &interruptAfter);
    sigaction(SIGTERM, nullptr, &terminateAfter);
    EXPECT_EQ(interruptAfter.sa_handler, interruptBefore.sa_handler);
    EXPECT_EQ(terminateAfter.sa_handler, terminateBefore.sa_handler);
}

} // namespace gamepad_link_test
} // namespace torvane
