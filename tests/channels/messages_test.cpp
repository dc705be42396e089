// The exact bytes of the outgoing commands.
#include "channels/messages.h"

#include "channels/channels.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace torvane {
namespace messages_test {

// A command is the channel byte followed by the value as eight upper-case hex digits: 1500 is
// 0x5DC, giving "M000005DC". Negative values go out as 32-bit two's complement; widened to 64 bits
// first, -1 would print sixteen digits.
TEST(ChannelValueCommand, ExactBytes) {
    struct Row {
        const char* name;
        char channel;
        std::int32_t value;
        const char* expected;
    };
    const std::vector<Row> rows = {
        {"start values", 'M', 12, "M0000000C"},
        {"speed", 'M', 1500, "M000005DC"},
        {"minus one is eight digits, not sixteen", 'V', -1, "VFFFFFFFF"},
        {"most negative", 'V', std::numeric_limits<std::int32_t>::min(), "V80000000"},
        {"largest", 'V', std::numeric_limits<std::int32_t>::max(), "V7FFFFFFF"},
        {"lower-case channel sent unchanged", 'a', 12, "a0000000C"},
        {"first byte of a UTF-8 character", '\xC3', 1,
         "\xC3"
         "00000001"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ChannelValueCommand(row.channel, row.value), row.expected);
    }
}

// Each motor gets one S frame: two digits of motor number, two of acceleration, four of speed.
// Oversized values lose their high bits rather than being clamped: speed 70000 is 0x11170 and goes
// out as 1170, acceleration 300 is 0x12C and goes out as 2C.
TEST(MotorSetPointCommand, ExactBytes) {
    struct Row {
        const char* name;
        // Speed comes before acceleration here but after it in the frame. The row 1, 2, 3, 4 would
        // expose a swap.
        std::int32_t speed0, acceleration0, speed1, acceleration1;
        const char* expected;
    };
    const std::vector<Row> rows = {
        {"start values", 1500, 100, 1500, 100, "S006405DCS016405DC"},
        {"stop", 0, kStopAcceleration, 0, kStopAcceleration, "S00FF0000S01FF0000"},
        {"negative speed is 16-bit two's complement", -1500, 100, 0, 0, "S0064FA24S01000000"},
        {"speed cut to low 16 bits", 70000, 0, 65536, 0, "S00001170S01000000"},
        {"acceleration cut to low 8 bits", 0, 300, 0, 256, "S002C0000S01000000"},
        {"negative acceleration", 0, -1, 0, -1, "S00FF0000S01FF0000"},
        {"motors keep their order", 1, 2, 3, 4, "S00020001S01040003"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            MotorSetPointCommand(row.speed0, row.acceleration0, row.speed1, row.acceleration1),
            row.expected);
    }
}

// Our own decoder must read what we send.
TEST(MotorSetPointCommand, DecodesAsTwoFramesOfChannelS) {
    // Declared before the decoder because its callback appends here by reference.
    std::vector<std::int32_t> values;
    TChannels decoder(
        [&](char channel, std::int32_t value, std::int32_t) {
            EXPECT_EQ(channel, 'S');
            values.push_back(value);
        },
        8);
    decoder.DropFrameUnderWay();
    decoder.Feed(MotorSetPointCommand(-1500, 100, 1500, 300));
    // Comparing the whole vector checks the number and order of frames too. In 0x0064FA24 the
    // motor is 00, the acceleration 0x64 and the speed 0xFA24, which is -1500 in 16 bits.
    EXPECT_EQ(values, (std::vector<std::int32_t>{0x0064FA24, 0x012C05DC}));
}

} // namespace messages_test
} // namespace torvane
