// What the command line's exports read beside the recording's data, so they name, convert and
// watch the channels as the window would: the channel map (channels.ini) over the defaults of
// the "Config" page's battery factor and threshold, and its stale time, from config.ini
// (whose keys and format stay as they are; nothing is written).
#pragma once

#include "channels/recording_mcap.h"

#include <QString>

#include <optional>

namespace torvane {

// The "Config" page's threshold before anyone changed it (the window's own field).
inline constexpr double kDefaultBatteryThreshold = 10.0;

// Reads "Battery Voltage Factor", "Battery Voltage Tresh" and the stale time from the [Main]
// section of `configPath`, and the channel map from `mapPath` over their defaults. A config
// file that is missing or cannot be read, a key that is missing, and a value the "Config" page
// would refuse (a number it cannot read, a stale time outside 0.1 to 3600 s) count as the
// window's defaults; a channel map line the window would skip is skipped. Nothing when there
// is no channel map file or it cannot be read: the letters name the channels then.
std::optional<McapChannelSettings> ExportChannelSettings(const QString& configPath,
                                                         const QString& mapPath);

} // namespace torvane
