#include "robot/more_channels.h"

#include <cmath>
#include <cstdlib>

namespace torvane::robot {

namespace {
constexpr double kEncoderWrap = 4294967296.0; // 2^32
} // namespace

void MoreChannelsModel::Advance(std::chrono::nanoseconds elapsed, std::int32_t speed0,
                                std::int32_t speed1) {
    const double load =
        std::abs(static_cast<double>(speed0)) + std::abs(static_cast<double>(speed1));
    current_ = kIdleMilliamps + kMilliampsPerSpeedUnit * load;
    if (elapsed <= std::chrono::nanoseconds::zero())
        return;
    const double seconds = std::chrono::duration<double>(elapsed).count();
    const double target =
        kAmbientTenths + kTenthsPerSpeedUnit * load + (heating_ ? kHeaterTenths : 0.0);
    const std::chrono::duration<double> timeConstant =
        heating_ ? kHeatingTimeConstant : kWarmingTimeConstant;
    // Exact for any step length, so coarse and fine steps end at the same temperature.
    temperature_ = target + (temperature_ - target) * std::exp(-seconds / timeConstant.count());
    encoder_ =
        std::fmod(encoder_ + kEncoderCountsPerSpeedUnitSecond * speed0 * seconds, kEncoderWrap);
}

MoreTelemetry MoreChannelsModel::Sample() const {
    // The encoder wraps as a 32-bit counter does; the wire carries it as a signed value.
    double wrapped = std::floor(encoder_);
    if (wrapped < 0)
        wrapped += kEncoderWrap;
    const auto encoder = static_cast<std::uint32_t>(static_cast<std::uint64_t>(wrapped));
    return {static_cast<std::int32_t>(std::lround(current_)),
            static_cast<std::int32_t>(std::lround(temperature_)),
            static_cast<std::int32_t>(encoder)};
}

} // namespace torvane::robot
