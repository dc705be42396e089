// The texts the "Channels" page and the alarm list show: a channel's value in its unit, a
// frame's age, a link's name and an alarm in words. Plain C++, '.' as the decimal point
// whatever the system's locale, as every number the console shows.
#pragma once

#include "channels/alarms.h"
#include "channels/channel_activity.h"
#include "channels/channel_map.h"
#include "channels/recording_format.h"

#include <chrono>
#include <string>

namespace torvane {

// `value` with `decimals` decimals (0 to 15; others are held to that range); no "-0".
std::string FixedText(double value, int decimals);
// "12.34 V": the shown value of `raw` with the channel's decimals and unit.
std::string ShownValueText(const ChannelSettings& channel, std::int32_t raw);
// A limit or value of the channel in its unit: "10.50 V".
std::string ValueInUnitText(const ChannelSettings& channel, double value);
// "0.3 s" below a minute, "12 min" below an hour, "2 h" beyond.
std::string AgeText(std::chrono::steady_clock::duration age);
// "Serial", "UDP".
std::string LinkName(RecordLink link);

// One row of the "Channels" page.
struct ChannelRowTexts {
    std::string name;   // the map's name, or the letter
    std::string value;  // shown value with unit
    std::string raw;    // the raw value in decimal
    std::string marker; // the frame's marker in decimal
    std::string link;
    std::string framesPerSecond;
    std::string age;
    bool stale = false; // no frame for longer than the stale time: shown greyed
};
ChannelRowTexts RowTexts(const ChannelActivityFigures& figures, const ChannelSettings& channel,
                         std::chrono::steady_clock::duration staleAfter);

// "low", "high", "stale", "lost".
std::string AlarmLimitName(AlarmLimit limit);
// An alarm's value and the limit it crossed, in the channel's unit, with the channel's decimals
// or as many more as it takes to tell them apart: 80.1 beyond a high limit of 80 with no
// decimals shows as "80.1 °C" and "80.0 °C", never as "80 °C" at a limit of "80 °C".
struct AlarmValueTexts {
    std::string value;
    std::string limit;
};
AlarmValueTexts AlarmValueAndLimitTexts(const ChannelSettings& channel, double value, double limit);

// The alarm in a line: "Battery low on UDP: 10.21 V, limit 10.50 V", "UDP stale". Units and
// decimals come from `map`, as the channel is set up now.
std::string AlarmText(const AlarmRecord& record, const ChannelMap& map);

} // namespace torvane
