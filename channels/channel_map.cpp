// The channel map's defaults and look-ups.
#include "channels/channel_map.h"

#include "channels/battery_warning.h"

#include <algorithm>
#include <memory>
#include <tuple>
#include <utility>

namespace torvane {

namespace {

constexpr int kBatteryDecimals = 2; // as the volts readout has always shown them
// Looks are numbered palette colour first, then line style: 0 is the first colour solid, 8
// the first colour dashed.
constexpr std::size_t kBatteryLook = 0;                         // blue, solid
constexpr std::size_t kMotor0Look = 1;                          // vermillion, solid
constexpr std::size_t kMotor1Look = kChannelPalette.size() + 2; // bluish green, dashed
static_assert(kChannelPalette.size() * kChannelLineStyles.size() >= kChannelCount,
              "every channel gets a look of its own");

std::size_t IndexOf(char letter) {
    return kChannelLetters.find(letter);
}

} // namespace

bool IsChannelLetter(char c) {
    return c != '\0' && IndexOf(c) != std::string_view::npos;
}

std::string ChannelSettings::DisplayName(char letter) const {
    return name.empty() ? std::string(1, letter) : name;
}

ChannelMap ChannelMap::Defaults(double batteryFactor, double batteryThreshold) {
    ChannelMap map;
    // Every other channel takes the next look not taken by V, M or N.
    const auto look = [](std::size_t k) {
        return std::pair{kChannelPalette[k % kChannelPalette.size()],
                         kChannelLineStyles[k / kChannelPalette.size()]};
    };
    const std::array<std::pair<std::string_view, LineStyle>, 3> presetLooks = {
        look(kBatteryLook), look(kMotor0Look), look(kMotor1Look)};
    std::size_t next = 0;
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        const char letter = kChannelLetters[i];
        if (letter == 'V' || letter == 'M' || letter == 'N')
            continue;
        while (std::find(presetLooks.begin(), presetLooks.end(), look(next)) != presetLooks.end())
            ++next;
        std::tie(map.channels_[i].colour, map.channels_[i].style) = look(next++);
    }

    ChannelSettings& battery = *map.Find('V');
    battery.name = "Battery";
    battery.unit = "V";
    battery.decimals = kBatteryDecimals;
    std::tie(battery.colour, battery.style) = look(kBatteryLook);
    // Volts (about 12) on an axis of their own, not squashed beside speeds in the thousands.
    battery.axis = PlotAxis::Right;
    battery.plotted = true;
    battery.hysteresis = BatteryWarning::kHysteresisVolts;
    ApplyBatterySettings(map, batteryFactor, batteryThreshold);

    const auto motor = [&map, &look](char letter, const char* name, std::size_t k) {
        ChannelSettings& channel = *map.Find(letter);
        channel.name = name;
        std::tie(channel.colour, channel.style) = look(k);
        channel.axis = PlotAxis::Left;
        channel.plotted = true;
    };
    // Told apart by their line as well as their colour.
    motor('M', "Motor 0", kMotor0Look);
    motor('N', "Motor 1", kMotor1Look);
    return map;
}

const ChannelSettings* ChannelMap::Find(char letter) const {
    return IsChannelLetter(letter) ? &channels_[IndexOf(letter)] : nullptr;
}

ChannelSettings* ChannelMap::Find(char letter) {
    return IsChannelLetter(letter) ? &channels_[IndexOf(letter)] : nullptr;
}

ChannelLabels ChannelMap::Labels() const {
    // A copy: the exports may run on after the map has changed.
    auto labels = std::make_shared<std::array<ChannelLabel, kChannelCount>>();
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        const ChannelSettings& channel = channels_[i];
        (*labels)[i] = {channel.name, channel.unit, channel.scale, channel.offset};
    }
    return [labels](char letter) -> std::optional<ChannelLabel> {
        if (!IsChannelLetter(letter))
            return std::nullopt;
        return (*labels)[IndexOf(letter)];
    };
}

void ApplyBatterySettings(ChannelMap& map, double batteryFactor, double batteryThreshold) {
    ChannelSettings& battery = *map.Find('V');
    battery.scale = batteryFactor;
    if (batteryThreshold > 0.0)
        battery.low = batteryThreshold;
    else
        battery.low.reset();
}

} // namespace torvane
