// The channels the robot sends beyond V, M and N when asked to (--more-channels): the motor
// current, the motor temperature and motor 0's encoder, all following the motors' load.
#pragma once

#include <chrono>
#include <cstdint>

namespace torvane::robot {

// The letters they go out on. "E" for the encoder would be read as a hex digit, so "P"
// (position).
inline constexpr char kCurrentChannel = 'I';
inline constexpr char kTemperatureChannel = 'T';
inline constexpr char kEncoderChannel = 'P';
// A frame on this channel turns the heater fault on (any value but 0) or off (0).
inline constexpr char kHeaterChannel = 'H';

struct MoreTelemetry {
    std::int32_t current = 0;     // milliamps, both motors
    std::int32_t temperature = 0; // tenths of a degree Celsius
    std::int32_t encoder = 0;     // motor 0's encoder count, wrapping at 32 bits

    friend bool operator==(const MoreTelemetry&, const MoreTelemetry&) = default;
};

class MoreChannelsModel {
public:
    static constexpr double kIdleMilliamps = 120.0;
    static constexpr double kMilliampsPerSpeedUnit = 0.8; // both motors at 1500: 2.52 A
    static constexpr double kAmbientTenths = 250.0;       // 25.0 °C
    // Where the temperature settles: 0.01 tenth per unit of summed speed (both motors at 1500
    // settle at 28.0 °C), approached with a time constant of a minute.
    static constexpr double kTenthsPerSpeedUnit = 0.01;
    static constexpr std::chrono::seconds kWarmingTimeConstant{60};
    // The heater fault: the temperature heads for 115 °C with a time constant of 10 s, so it
    // passes 80 °C about 9.5 s after it started.
    static constexpr double kHeaterTenths = 900.0;
    static constexpr std::chrono::seconds kHeatingTimeConstant{10};
    static constexpr double kEncoderCountsPerSpeedUnitSecond = 1.0;

    void SetHeating(bool on) { heating_ = on; }
    bool Heating() const { return heating_; }

    // Runs for `elapsed` with the motors at these speeds (the ones they had through it).
    void Advance(std::chrono::nanoseconds elapsed, std::int32_t speed0, std::int32_t speed1);

    MoreTelemetry Sample() const;

private:
    bool heating_ = false;
    double current_ = kIdleMilliamps;
    double temperature_ = kAmbientTenths;
    double encoder_ = 0.0; // kept fractional so short steps add up
};

} // namespace torvane::robot
