/*
 * Compares each timer tick with the one before it and keeps the largest excess over the interval
 * until Start clears it.
 */
#include "support/lateness_probe.h"

#include <algorithm>

namespace torvane::bench {

LatenessProbe::LatenessProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kInterval);
    connect(&timer_, &QTimer::timeout, this, &LatenessProbe::OnTick);
}

void LatenessProbe::Start() {
    maxLatenessNs_ = 0;
    ticks_ = 0;
    clock_.start();
    lastTickNs_ = 0;
    timer_.start();
}

void LatenessProbe::Stop() {
    timer_.stop();
}

void LatenessProbe::OnTick() {
    const qint64 now = clock_.nsecsElapsed();
    const qint64 intervalNs = std::chrono::nanoseconds(kInterval).count();
    // A tick 17 ms after the last counts as 7 ms late; an early one is negative and max drops it.
    maxLatenessNs_ = std::max(maxLatenessNs_, now - lastTickNs_ - intervalNs);
    lastTickNs_ = now;
    ++ticks_;
}

} // namespace torvane::bench
