// Texts of the "Channels" page and of the alarms.
#include "channels/channel_texts.h"

#include "channels/conversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace torvane {

// Turns channel readings, ages and alarm records into display strings. Numbers with decimals pass
// through FixedText, and ValueInUnitText adds the unit for both the rows and the alarm limits.
// RowTexts fills one table row from activity figures, and AlarmText builds one alarm sentence. The
// functions keep no state between calls.
std::string FixedText(double value, int decimals) {
    if (!std::isfinite(value))
        return std::isnan(value) ? "NaN" : (value > 0 ? "Inf" : "-Inf");
    // Clamped first, because the zero threshold and to_chars both use it: at 2 decimals, -0.004 is
    // under 0.005 and gives 0.00.
    decimals = std::clamp(decimals, 0, kMaxChannelDecimals);
    // What rounds to nothing shows as 0, not -0.
    if (std::abs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0.0;
    // The largest double has 309 digits before the point; with sign and point, 89 characters
    // remain for decimals.
    char buffer[400];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, written.ptr);
}

std::string ValueInUnitText(const ChannelSettings& channel, double value) {
    std::string text = FixedText(value, channel.decimals);
    if (!channel.unit.empty())
        text += ' ' + channel.unit;
    return text;
}

std::string ShownValueText(const ChannelSettings& channel, std::int32_t raw) {
    return ValueInUnitText(channel, channel.Shown(raw));
}

std::string AgeText(std::chrono::steady_clock::duration age) {
    using namespace std::chrono;
    if (age < minutes(1))
        return FixedText(duration<double>(age).count(), 1) + " s";
    // Whole units are truncated, not rounded: 119 s reads "1 min" and 119 min reads "1 h".
    if (age < hours(1))
        return DecimalText(static_cast<std::int64_t>(duration_cast<minutes>(age).count())) + " min";
    return DecimalText(static_cast<std::int64_t>(duration_cast<hours>(age).count())) + " h";
}

std::string LinkName(RecordLink link) {
    return link == RecordLink::Serial ? "Serial" : "UDP";
}

ChannelRowTexts RowTexts(const ChannelActivityFigures& figures, const ChannelSettings& channel,
                         std::chrono::steady_clock::duration staleAfter) {
    ChannelRowTexts row;
    row.name = channel.DisplayName(figures.letter);
    row.value = ShownValueText(channel, figures.raw);
    row.raw = DecimalText(figures.raw);
    row.marker = DecimalText(figures.marker);
    row.link = LinkName(figures.link);
    row.framesPerSecond = DecimalText(static_cast<std::int64_t>(figures.framesPerSecond));
    row.age = AgeText(figures.age);
    // Strictly greater, so an age equal to staleAfter is not yet stale.
    row.stale = figures.age > staleAfter;
    return row;
}

std::string AlarmLimitName(AlarmLimit limit) {
    switch (limit) {
    case AlarmLimit::Low:
        return "low";
    case AlarmLimit::High:
        return "high";
    case AlarmLimit::Stale:
        return "stale";
    case AlarmLimit::Lost:
        return "lost";
    }
    return {};
}

AlarmValueTexts AlarmValueAndLimitTexts(const ChannelSettings& channel, double value,
                                        double limit) {
    ChannelSettings look = channel;
    look.decimals = std::clamp(look.decimals, 0, kMaxChannelDecimals);
    // Adds decimals until the two texts differ: 10.04 against 10 at one decimal both read 10.0, at
    // two 10.04 and 10.00. Equal numbers stop at kMaxChannelDecimals.
    while (look.decimals < kMaxChannelDecimals &&
           FixedText(value, look.decimals) == FixedText(limit, look.decimals))
        ++look.decimals;
    return {ValueInUnitText(look, value), ValueInUnitText(look, limit)};
}

std::string AlarmText(const AlarmRecord& record, const ChannelMap& map) {
    // These two concern the link, so channel and value are left out.
    if (record.limit == AlarmLimit::Stale || record.limit == AlarmLimit::Lost)
        return LinkName(record.link) + ' ' + AlarmLimitName(record.limit);
    const ChannelSettings* channel = map.Find(record.letter);
    // Default format when the map has no entry for the letter; the name comes from the record
    // either way.
    const ChannelSettings plain;
    const AlarmValueTexts texts =
        AlarmValueAndLimitTexts(channel ? *channel : plain, record.value, record.limitValue);
    return record.channelName + ' ' + AlarmLimitName(record.limit) + " on " +
           LinkName(record.link) + ": " + texts.value + ", limit " + texts.limit;
}

} // namespace torvane
