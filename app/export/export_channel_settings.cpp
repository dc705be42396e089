/*
 * Builds an export's channel settings from two files, each read whole into memory before it is
 * parsed. The channel map's file comes first because it alone decides whether there is a result.
 * The config's numbers then supply the defaults that the map's text is laid over, so they have to
 * be read before the map is parsed.
 */
#include "app/export_channel_settings.h"

#include "app/ini_file.h"
#include "channels/channel_map_file.h"
#include "channels/conversions.h"
#include "channels/link_health.h"
#include "platform/thousand_separator.h"

#include <QFile>

#include <optional>
#include <string>
#include <string_view>

namespace torvane {
namespace {

// The window's section and its fields' keys ("Component_Property").
constexpr std::string_view kSection = "Main";
constexpr std::string_view kBatteryFactorKey = "EditBatVoltageConv_Text";
constexpr std::string_view kBatteryThresholdKey = "EditBatVoltageTresh_Text";
constexpr std::string_view kStaleTimeKey = "EditStaleTime_Text";

// Nullopt means the file did not open; an empty file gives an empty string, so an empty channel
// map still yields settings.
std::optional<std::string> FileText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    return std::string(text.constData(), static_cast<std::size_t>(text.size()));
}

// The number as the "Config" page reads its field; nothing when it would refuse it.
std::optional<double> NumberOf(const IniFile& config, std::string_view key,
                               const std::string& thousandSeparator) {
    const std::optional<std::string> text = config.Value(kSection, key);
    return text ? TryParseFiniteReal(*text, thousandSeparator) : std::nullopt;
}

} // namespace

std::optional<McapChannelSettings> ExportChannelSettings(const QString& configPath,
                                                         const QString& mapPath) {
    const std::optional<std::string> map = FileText(mapPath);
    if (!map)
        return std::nullopt;
    // A config that does not open is parsed as empty text, so every lookup below falls back to its
    // default.
    const IniFile config = IniFile::Parse(FileText(configPath).value_or(std::string()));
    const std::string separator = platform::RegionalThousandSeparator();
    const double factor =
        NumberOf(config, kBatteryFactorKey, separator).value_or(kDefaultBatteryFactor);
    const double threshold =
        NumberOf(config, kBatteryThresholdKey, separator).value_or(kDefaultBatteryThreshold);
    McapChannelSettings settings;
    // Both bounds are inclusive and checked before the cast to clock ticks. A value such as 0.05
    // is dropped, leaving staleAfter as McapChannelSettings initialises it.
    if (const std::optional<double> stale = NumberOf(config, kStaleTimeKey, separator);
        stale && *stale >= LinkHealth::kShortestStaleAfter.count() &&
        *stale <= LinkHealth::kLongestStaleAfter.count())
        settings.staleAfter = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(*stale));
    settings.map = ReadChannelMap(*map, ChannelMap::Defaults(factor, threshold)).map;
    return settings;
}

} // namespace torvane
