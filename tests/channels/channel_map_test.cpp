// The channel map's defaults, its labels for the exports and the battery settings.
#include "channels/channel_map.h"

#include "channels/battery_warning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace torvane {
namespace channel_map_test {

// Builds channel maps with ChannelMap::Defaults and checks what Find hands out, from the preset
// battery and motor channels to the plain ones, together with their colours and line styles. Find
// returns a pointer into the map, or null for a character that is no channel letter, so a test can
// change a channel in place through it. ApplyBatterySettings must leave a map equal to fresh
// defaults made with the same numbers, and Labels must give a copy that later changes do not
// reach.
TEST(ChannelMap, EveryLetterAndNothingElse) {
    const ChannelMap map = ChannelMap::Defaults();
    std::size_t letters = 0;
    // Counting in int lets the loop end, since a signed char could never reach 128. The range
    // converts to each of the 256 char values whether char is signed or not.
    for (int c = -128; c < 128; ++c) {
        const char ch = static_cast<char>(c);
        const bool expected = (ch >= 'G' && ch <= 'Z') || (ch >= 'g' && ch <= 'z');
        EXPECT_EQ(IsChannelLetter(ch), expected) << c;
        EXPECT_EQ(map.Find(ch) != nullptr, expected) << c;
        letters += expected ? 1 : 0;
    }
    EXPECT_EQ(letters, kChannelCount);
    EXPECT_EQ(kChannelCount, 40U);
}

TEST(ChannelMap, PresetChannels) {
    const ChannelMap map = ChannelMap::Defaults(0.004, 11.5);
    const ChannelSettings& battery = *map.Find('V');
    EXPECT_EQ(battery.name, "Battery");
    EXPECT_EQ(battery.unit, "V");
    EXPECT_EQ(battery.scale, 0.004);
    EXPECT_EQ(battery.offset, 0.0);
    // Volts on an axis of their own, apart from the motors' speeds in the hundreds.
    EXPECT_EQ(battery.axis, PlotAxis::Right);
    EXPECT_TRUE(battery.plotted);
    EXPECT_EQ(battery.low, 11.5);
    EXPECT_EQ(battery.high, std::nullopt);
    EXPECT_EQ(battery.hysteresis, BatteryWarning::kHysteresisVolts);
    EXPECT_EQ(battery.minDuration.count(), 0);
    EXPECT_EQ(battery.decimals, 2);

    for (const auto& [letter, name] : {std::pair{'M', "Motor 0"}, std::pair{'N', "Motor 1"}}) {
        SCOPED_TRACE(letter);
        const ChannelSettings& motor = *map.Find(letter);
        EXPECT_EQ(motor.name, name);
        EXPECT_EQ(motor.unit, "");
        EXPECT_EQ(motor.scale, 1.0);
        EXPECT_EQ(motor.axis, PlotAxis::Left);
        EXPECT_TRUE(motor.plotted);
        // The optionals are tested for presence, so a limit of 0 would fail here too.
        EXPECT_FALSE(motor.low || motor.high);
    }
    EXPECT_EQ(ChannelMap::Defaults().Find('V')->scale, kDefaultBatteryFactor);
}

TEST(ChannelMap, OtherChannelsAreRawUnplottedAndUnwatched) {
    const ChannelMap map = ChannelMap::Defaults();
    for (char letter : kChannelLetters) {
        if (letter == 'V' || letter == 'M' || letter == 'N')
            continue;
        SCOPED_TRACE(letter);
        const ChannelSettings& channel = *map.Find(letter);
        EXPECT_EQ(channel.name, "");
        // A channel without a name is shown by its letter.
        EXPECT_EQ(channel.DisplayName(letter), std::string(1, letter));
        // Scale 1 and offset 0 leave the raw number as it is: -5 * 1 + 0 = -5.
        EXPECT_EQ(channel.Shown(-5), -5.0);
        EXPECT_FALSE(channel.plotted);
        EXPECT_EQ(channel.axis, PlotAxis::Left);
        EXPECT_FALSE(channel.low || channel.high);
    }
}

// Colour and line style together tell the channels apart: all 40 look different, in the
// colour-blind-safe palette, and V, M and N keep the looks operators know them by.
TEST(ChannelMap, DefaultLooksAreDistinct) {
    const ChannelMap map = ChannelMap::Defaults();
    std::set<std::pair<std::string, LineStyle>> looks;
    for (char letter : kChannelLetters) {
        SCOPED_TRACE(letter);
        const ChannelSettings& channel = *map.Find(letter);
        EXPECT_NE(std::find(kChannelPalette.begin(), kChannelPalette.end(), channel.colour),
                  kChannelPalette.end());
        // The second member is false when the pair is already in the set, so a repeated look fails
        // at the letter that repeats it. A colour may come back with another line style.
        EXPECT_TRUE(looks.insert({channel.colour, channel.style}).second);
    }
    EXPECT_EQ(looks.size(), kChannelCount);
    // Compares by content, so a colour listed twice in the palette would make the set smaller than
    // the palette.
    EXPECT_EQ(std::set<std::string_view>(kChannelPalette.begin(), kChannelPalette.end()).size(),
              kChannelPalette.size());

    const struct {
        char letter;
        std::string colour;
        LineStyle style;
    } presets[] = {{'V', "#0072B2", LineStyle::Solid},
                   {'M', "#D55E00", LineStyle::Solid},
                   {'N', "#009E73", LineStyle::Dash}};
    for (const auto& preset : presets) {
        SCOPED_TRACE(preset.letter);
        EXPECT_EQ(map.Find(preset.letter)->colour, preset.colour);
        EXPECT_EQ(map.Find(preset.letter)->style, preset.style);
    }
}

TEST(ChannelMap, BatterySettings) {
    struct Row {
        const char* name;
        double threshold;
        std::optional<double> low;
    };
    const Row rows[] = {
        {"a threshold is the low limit", 10.5, 10.5},
        {"0 turns it off", 0.0, std::nullopt},
        {"negative is off", -1.0, std::nullopt},
        {"NaN is off", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts with a limit of 11.0, so the rows that turn the warning off prove that an
        // existing limit is cleared.
        ChannelMap map = ChannelMap::Defaults(0.004, 11.0);
        ApplyBatterySettings(map, 0.005, row.threshold);
        EXPECT_EQ(map.Find('V')->scale, 0.005);
        EXPECT_EQ(map.Find('V')->low, row.low);
        // Comparing whole maps shows that no other setting or channel was touched. In the NaN row
        // it also needs the threshold to be left out of the map, as a stored NaN would not equal
        // itself.
        EXPECT_EQ(map, ChannelMap::Defaults(0.005, row.threshold));
    }
}

TEST(ChannelMap, LabelsForTheExports) {
    ChannelMap map = ChannelMap::Defaults(0.5);
    ChannelSettings& temp = *map.Find('T');
    temp.name = "Temp";
    temp.unit = "°C";
    temp.scale = 0.1;
    temp.offset = -40.0;
    const ChannelLabels labels = map.Labels();
    temp.name = "changed after"; // the labels are a copy

    const std::optional<ChannelLabel> t = labels('T');
    // Stops the test here if there is no label, because the next lines dereference it.
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, "Temp");
    EXPECT_EQ(t->unit, "°C");
    // 500 * 0.1 - 40 = 10. As 0.1 has no exact binary form, the comparison allows for rounding.
    EXPECT_DOUBLE_EQ(ShownValue(t, 500), 10.0);
    EXPECT_EQ(ShownValue(labels('V'), 4), 2.0);
    // A channel without a name still has a label, with an empty name; characters that are no
    // channel have none.
    EXPECT_EQ(labels('g')->name, "");
    for (char other : {'A', 'F', '0', '\0', '*'})
        EXPECT_FALSE(labels(other)) << other;
}

} // namespace channel_map_test
} // namespace torvane
