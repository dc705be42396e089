// A recording whose values cross their limits and whose links fall silent, with the channel
// map and config.ini it is read with and the alarms it raises, worked out by hand: what the
// MCAP export must write and a replay must raise.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace torvane::testing {

// The recording's start, by its header.
inline constexpr std::chrono::sys_time<std::chrono::microseconds> kAlarmSampleStart{
    std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + std::chrono::hours{9} +
    std::chrono::minutes{40}};

inline const char* const kAlarmSampleChannelsIni =
    "[T]\nname=Temperature\nunit=C\nhigh=80\nhysteresis=2\nmin_duration_ms=200\n"
    "[alarms]\nlost=no\n";
// V in hundredths of a volt, low below 11 V; a link is stale after half a second.
inline const char* const kAlarmSampleConfigIni = "[Main]\r\nEditBatVoltageConv_Text=0.01\r\n"
                                                 "EditBatVoltageTresh_Text=11\r\n"
                                                 "EditStaleTime_Text=0.5\r\n";

// Times in microseconds from the start. The last record, long after the last alarm, keeps a
// replay running while the test looks.
inline std::string AlarmSampleRecording(std::int64_t lastMicros = 2'000'000) {
    return "torvane-recording 1 start=2026-12-16T09:40:00.000000Z\n"
           "0 rx udp 192.168.1.79:4210 V00000484\n"       // 11.56 V
           "50000 rx serial M00000001\\r\\n\n"            // the serial link's only frame
           "100000 rx udp 192.168.1.79:4210 T00000050\n"  // 80: at the limit is inside
           "200000 rx udp 192.168.1.79:4210 T00000051\n"  // 81: beyond since 0.2 s
           "300000 rx udp 192.168.1.79:4210 T00000052\n"  // 82, held
           "450000 rx udp 192.168.1.79:4210 T00000053\n"  // fired at 0.4 s with 82
           "500000 rx udp 192.168.1.79:4210 T0000004E\n"  // 78: back inside by the hysteresis
           "600000 rx udp 192.168.1.79:4210 V00000442\n"  // 10.9 V; serial stale since 0.55 s
           "1500000 rx udp 192.168.1.79:4210 T00000040\n" // UDP stale 1.1 s to 1.5 s
           + std::to_string(lastMicros) + " tx udp S00FF0000\n";
}

struct SampleAlarm {
    std::chrono::microseconds at;
    std::uint64_t id;
    bool fired; // false: cleared
    std::string link;
    std::string letter; // empty for a link alarm
    std::string channel;
    std::string limit;
    double value;      // a firing of a channel alarm only
    double limitValue; // a channel alarm only
};

inline std::vector<SampleAlarm> AlarmSampleAlarms() {
    using std::chrono::microseconds;
    return {
        {microseconds{400'000}, 1, true, "udp", "T", "Temperature", "high", 82.0, 80.0},
        {microseconds{500'000}, 1, false, "udp", "T", "Temperature", "high", 0.0, 80.0},
        {microseconds{550'000}, 2, true, "serial", "", "", "stale", 0.0, 0.0},
        {microseconds{600'000}, 3, true, "udp", "V", "Battery", "low", 1090 * 0.01, 11.0},
        {microseconds{1'100'000}, 4, true, "udp", "", "", "stale", 0.0, 0.0},
        {microseconds{1'500'000}, 4, false, "udp", "", "", "stale", 0.0, 0.0},
    };
}

} // namespace torvane::testing
