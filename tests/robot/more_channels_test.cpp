// The channels beyond V, M and N: current, temperature and encoder against the motors' load,
// and the heater fault that drives the temperature past an alarm limit.
#include "robot/more_channels.h"
#include "robot/robot_simulation.h"

#include "channels/messages.h"
#include "robot/frame_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace torvane::robot {
namespace more_channels_test {

using namespace std::chrono_literals;

// The fields are current, temperature and encoder, in that order. Temperature is in tenths of a
// degree, so 250 is 25.0 degrees.
TEST(MoreChannels, AtRest) {
    MoreChannelsModel model;
    model.Advance(10min, 0, 0);
    EXPECT_EQ(model.Sample(), (MoreTelemetry{120, 250, 0}));
}

TEST(MoreChannels, FollowTheLoad) {
    struct Row {
        const char* name;
        std::int32_t speed0, speed1;
        std::chrono::seconds run;
        MoreTelemetry expected;
    };
    // The current is 120 plus 0.8 for each unit of speed, summed over both motors without sign:
    // 120 + 0.8 * 3000 = 2520. The encoder follows motor 0 alone and keeps its sign: 1500 * 1800 s
    // = 2'700'000.
    const Row rows[] = {
        {"both forward, settled", 1500, 1500, 30min, {2520, 280, 2'700'000}},
        {"reverse counts down, load is the same", -1500, -1500, 30min, {2520, 280, -2'700'000}},
        {"motor 1 alone moves no encoder", 0, 1000, 1s, {920, 250, 0}},
        {"one second at 1500", 1500, 0, 1s, {1320, 250, 1500}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MoreChannelsModel model;
        model.Advance(row.run, row.speed0, row.speed1);
        EXPECT_EQ(model.Sample(), row.expected);
    }
}

// 6000 steps of 10 ms make the same 60 s as the single step. The approach to the final temperature
// has to be exponential in the elapsed time; a linear step would overshoot when the step is long.
TEST(MoreChannels, TemperatureRisesSlowlyAndStepsDoNotMatter) {
    MoreChannelsModel coarse;
    MoreChannelsModel fine;
    coarse.Advance(60s, 1500, 1500);
    for (int i = 0; i < 6000; ++i)
        fine.Advance(10ms, 1500, 1500);
    EXPECT_EQ(coarse.Sample().temperature, fine.Sample().temperature);
    // One time constant: about 63 % of the way from 25.0 to 28.0 degrees.
    EXPECT_EQ(coarse.Sample().temperature, 269);
}

TEST(MoreChannels, HeaterPassesEightyDegreesInAboutTenSeconds) {
    MoreChannelsModel model;
    model.SetHeating(true);
    std::chrono::milliseconds crossed{0};
    // crossed is both the result and the stop signal. If the limit is not passed within 30 s it
    // stays 0, and the lower bound below fails.
    for (std::chrono::milliseconds t{0}; t < 30s && crossed == 0ms; t += 50ms) {
        model.Advance(50ms, 0, 0);
        if (model.Sample().temperature > 800)
            crossed = t + 50ms;
    }
    EXPECT_GE(crossed, 9s);
    EXPECT_LE(crossed, 10s);
    model.SetHeating(false);
    model.Advance(10min, 0, 0);
    EXPECT_LT(model.Sample().temperature, 300) << "cools down when the fault ends";
}

TEST(MoreChannels, EncoderWrapsAtThirtyTwoBits) {
    MoreChannelsModel model;
    model.Advance(std::chrono::seconds(3'000'000), 1500, 0); // 4.5e9 counts
    // 4'500'000'000 - 4'294'967'296 = 205'032'704. The expected value is reduced in unsigned
    // arithmetic, where wrapping is defined; a signed overflow would not be.
    EXPECT_EQ(model.Sample().encoder, static_cast<std::int32_t>(static_cast<std::uint32_t>(
                                          4'500'000'000ULL % (1ULL << 32))));
}

TEST(MoreChannels, HeaterFramesTurnTheFaultOnAndOff) {
    // The simulation starts at an artificial time point, so the 20 s below pass without waiting.
    RobotSimulation robot(1, RobotSimulation::Clock::time_point{});
    FrameReader reader;
    // Takes the path of a real command, from text through the reader to the robot, and returns
    // whether any frame was a set point. HandleFrame stands on the left of the || so that it still
    // runs once setPoint is true.
    const auto receive = [&](std::string_view text) {
        bool setPoint = false;
        for (const Frame& frame : reader.Read(text))
            setPoint = robot.HandleFrame(frame) || setPoint;
        return setPoint;
    };
    EXPECT_FALSE(robot.Heating());
    // False, because a heater frame is handled but is no set point.
    EXPECT_FALSE(receive(ChannelValueCommand(kHeaterChannel, 1)));
    EXPECT_TRUE(robot.Heating());
    // 20 s is about twice what the model needs to pass 80 degrees.
    robot.AdvanceTo(RobotSimulation::Clock::time_point{} + 20s);
    EXPECT_GT(robot.MoreSample().temperature, 800);
    EXPECT_FALSE(receive(ChannelValueCommand(kHeaterChannel, 0)));
    EXPECT_FALSE(robot.Heating());
}

} // namespace more_channels_test
} // namespace torvane::robot
