// The texts of the "Channels" page and of the alarms, byte for byte.
#include "channels/channel_texts.h"

#include <gtest/gtest.h>

#include <limits>

namespace torvane {
namespace channel_texts_test {

using namespace std::chrono_literals;

// Compares the display texts for numbers, ages, table rows and alarms with literal strings. Values
// reach the texts in two ways: a row starts from a raw number, which the channel's scale and
// offset convert, while an alarm record already holds converted values that only need decimals and
// a unit. Both take these settings from a ChannelMap, so the tests build or adjust one first.
TEST(ChannelTexts, FixedText) {
    struct Row {
        double value;
        int decimals;
        const char* expected;
    };
    // Rounding works on the stored double: 273.15 lies just below its decimal form and gives
    // 273.1, while 12.345 lies just above and gives 12.35. A result that rounds to zero loses its
    // minus sign, and a decimals count out of range is brought back into it, so -3 acts as 0.
    const Row rows[] = {
        {12.345, 2, "12.35"},
        {12.0, 0, "12"},
        {-0.004, 2, "0.00"},
        {-0.006, 2, "-0.01"},
        {1.5, -3, "2"},
        {0.1, 20, "0.100000000000000"},
        {-273.15, 1, "-273.1"},
        {1e20, 0, "100000000000000000000"},
        {std::numeric_limits<double>::quiet_NaN(), 2, "NaN"},
        {-std::numeric_limits<double>::infinity(), 2, "-Inf"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FixedText(row.value, row.decimals), row.expected)
            << row.value << " with " << row.decimals;
}

TEST(ChannelTexts, ShownValueTakesScaleOffsetDecimalsAndUnit) {
    ChannelMap map = ChannelMap::Defaults(0.01, 10.5);
    EXPECT_EQ(ShownValueText(*map.Find('V'), 1234), "12.34 V");
    // With an empty unit no space follows the number.
    EXPECT_EQ(ShownValueText(*map.Find('M'), -1500), "-1500");
    ChannelSettings temperature;
    temperature.unit = "°C";
    temperature.scale = 0.1;
    temperature.offset = -40.0;
    temperature.decimals = 1;
    // 655 * 0.1 - 40 = 25.5.
    EXPECT_EQ(ShownValueText(temperature, 655), "25.5 °C");
}

TEST(ChannelTexts, AgeText) {
    EXPECT_EQ(AgeText(0ms), "0.0 s");
    EXPECT_EQ(AgeText(260ms), "0.3 s");
    EXPECT_EQ(AgeText(59900ms), "59.9 s");
    EXPECT_EQ(AgeText(60s), "1 min");
    // Minutes and hours are cut, not rounded: 3599 s is 59.98 minutes and reads 59. Below a
    // minute, tenths are rounded, so 260 ms reads 0.3.
    EXPECT_EQ(AgeText(3599s), "59 min");
    EXPECT_EQ(AgeText(3h + 20min), "3 h");
}

TEST(ChannelTexts, RowIsGreyedOnlyPastTheStaleTime) {
    const ChannelMap map = ChannelMap::Defaults(0.01, 0.0);
    ChannelActivityFigures figures;
    figures.link = RecordLink::Udp;
    figures.letter = 'V';
    figures.raw = 1200;
    figures.marker = 3;
    figures.framesPerSecond = 50;
    figures.age = 1s;
    const ChannelRowTexts row = RowTexts(figures, *map.Find('V'), 1s);
    EXPECT_EQ(row.name, "Battery");
    EXPECT_EQ(row.value, "12.00 V");
    EXPECT_EQ(row.raw, "1200");
    EXPECT_EQ(row.marker, "3");
    EXPECT_EQ(row.link, "UDP");
    EXPECT_EQ(row.framesPerSecond, "50");
    EXPECT_EQ(row.age, "1.0 s");
    // An age equal to the stale time still counts as fresh; one millisecond more does not.
    EXPECT_FALSE(row.stale);
    figures.age = 1001ms;
    EXPECT_TRUE(RowTexts(figures, *map.Find('V'), 1s).stale);
    figures.letter = 'q';
    EXPECT_EQ(RowTexts(figures, *map.Find('q'), 1s).name, "q");
}

TEST(ChannelTexts, AlarmText) {
    const ChannelMap map = ChannelMap::Defaults(0.01, 10.5);
    AlarmRecord battery;
    battery.link = RecordLink::Udp;
    battery.letter = 'V';
    battery.channelName = "Battery";
    // Already in volts: the channel's scale of 0.01 is not applied again.
    battery.value = 10.214;
    battery.limit = AlarmLimit::Low;
    battery.limitValue = 10.5;
    EXPECT_EQ(AlarmText(battery, map), "Battery low on UDP: 10.21 V, limit 10.50 V");

    // With the channel's decimals a value just beyond its limit would read as the limit.
    ChannelMap tenths = map;
    ChannelSettings& temperature = *tenths.Find('T');
    temperature.name = "Motor temperature";
    temperature.unit = "C";
    temperature.scale = 0.1;
    temperature.decimals = 0;
    AlarmRecord hot;
    hot.letter = 'T';
    hot.channelName = "Motor temperature";
    hot.value = 80.1;
    hot.limit = AlarmLimit::High;
    hot.limitValue = 80;
    // Without decimals both numbers would read 80, so both get one more decimal. At 81 they
    // already differ and the channel's own setting stands.
    EXPECT_EQ(AlarmText(hot, tenths), "Motor temperature high on Serial: 80.1 C, limit 80.0 C");
    hot.value = 81.0;
    EXPECT_EQ(AlarmText(hot, tenths), "Motor temperature high on Serial: 81 C, limit 80 C");

    // Link alarms carry no channel or value here, so the text is just the link and its condition.
    AlarmRecord stale;
    stale.link = RecordLink::Serial;
    stale.limit = AlarmLimit::Stale;
    EXPECT_EQ(AlarmText(stale, map), "Serial stale");
    stale.link = RecordLink::Udp;
    stale.limit = AlarmLimit::Lost;
    EXPECT_EQ(AlarmText(stale, map), "UDP lost");
}

} // namespace channel_texts_test
} // namespace torvane
