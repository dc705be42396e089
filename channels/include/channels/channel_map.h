// What the console knows about each of the 40 telemetry channels (G-Z, g-z): how it is named,
// converted (shown = raw * scale + offset), printed, plotted and watched by alarms.
#pragma once

#include "channels/channel_labels.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvane {

// Decimals a channel's value is shown with at most: a double holds no more.
inline constexpr int kMaxChannelDecimals = 15;

// The console's default "Battery Voltage Factor": volts per count of channel V.
inline constexpr double kDefaultBatteryFactor = 0.003902912621359;

// Every channel letter, in the order the map keeps them.
inline constexpr std::string_view kChannelLetters = "GHIJKLMNOPQRSTUVWXYZghijklmnopqrstuvwxyz";
inline constexpr std::size_t kChannelCount = kChannelLetters.size();

bool IsChannelLetter(char c);

enum class LineStyle { Solid, Dash, Dot, DashDot, DashDotDot };
enum class PlotAxis { Left, Right };

struct ChannelSettings {
    std::string name; // empty: the letter names the channel
    std::string unit;
    double scale = 1.0;
    double offset = 0.0;
    int decimals = 0;
    std::string colour = "#000000"; // "#RRGGBB", upper-case hex
    LineStyle style = LineStyle::Solid;
    PlotAxis axis = PlotAxis::Left;
    bool plotted = false;

    // Alarm limits on the shown value; none: not watched.
    std::optional<double> low;
    std::optional<double> high;
    // How far back inside a limit the value must come to count as inside again.
    double hysteresis = 0.0;
    // How long the value must stay beyond a limit before the alarm fires.
    std::chrono::milliseconds minDuration{0};

    // The shown value of a raw value.
    double Shown(std::int32_t raw) const { return raw * scale + offset; }
    // The name, or the letter when it has none.
    std::string DisplayName(char letter) const;

    friend bool operator==(const ChannelSettings&, const ChannelSettings&) = default;
};

// Whether a link's state raises alarms. One setting per map, for every link alike: the link
// is not a channel, and operators think of "the robot went quiet" rather than of a letter.
struct LinkAlarmSettings {
    bool stale = true; // open, but no frame for longer than the stale time
    bool lost = true;  // the device went away

    friend bool operator==(const LinkAlarmSettings&, const LinkAlarmSettings&) = default;
};

// A section of the map file this version does not know (e.g. a later "[stream]"): kept as read
// and written back, so an older console saving the file does not lose it.
struct ForeignSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries; // key, value; in file order

    friend bool operator==(const ForeignSection&, const ForeignSection&) = default;
};

class ChannelMap {
public:
    // The map before the operator changed anything: V, M and N plotted (the battery volts on
    // the right axis, the motors on the left), every other channel unnamed, raw and on the
    // left, each in a colour-blind-safe look of its own.
    // V is "Battery" in volts with `batteryFactor` as its scale, and `batteryThreshold` (the
    // "Battery Voltage Tresh" setting) as its low limit with 0.1 V of hysteresis; a threshold
    // not above 0 (NaN included) gives V no low limit, as it turns the low-battery warning off.
    static ChannelMap Defaults(double batteryFactor = kDefaultBatteryFactor,
                               double batteryThreshold = 0.0);

    // The settings of a channel letter; nullptr for anything else.
    const ChannelSettings* Find(char letter) const;
    ChannelSettings* Find(char letter);

    // For the exports: every channel letter gets its label, any other character none.
    ChannelLabels Labels() const;

    LinkAlarmSettings linkAlarms;
    std::vector<ForeignSection> foreignSections;

    friend bool operator==(const ChannelMap&, const ChannelMap&) = default;

private:
    std::array<ChannelSettings, kChannelCount> channels_{};
};

// Brings V in step with the "Config" page: its scale becomes the battery factor and its low
// limit the threshold (none for a threshold not above 0), as Defaults sets them.
void ApplyBatterySettings(ChannelMap& map, double batteryFactor, double batteryThreshold);

// The colours of the default map: Okabe and Ito's palette, safe for the common colour-vision
// deficiencies, its yellow last as the hardest to see on white.
inline constexpr std::array<std::string_view, 8> kChannelPalette = {
    "#0072B2", "#D55E00", "#009E73", "#CC79A7", "#E69F00", "#56B4E9", "#000000", "#F0E442",
};

// The line styles of the default map, in the order they are taken: each colour solid first,
// then each dashed, and so on; 8 colours by 5 styles give each of the 40 channels a look of
// its own.
inline constexpr std::array<LineStyle, 5> kChannelLineStyles = {
    LineStyle::Solid, LineStyle::Dash, LineStyle::Dot, LineStyle::DashDot, LineStyle::DashDotDot,
};

} // namespace torvane
