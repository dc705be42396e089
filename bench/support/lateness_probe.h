// How long the window's thread is held: a 10 ms timer in that thread, and how much later than
// 10 ms after the previous tick each tick comes.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace torvane::bench {

class LatenessProbe : public QObject {
public:
    static constexpr std::chrono::milliseconds kInterval{10};

    LatenessProbe();
    void Start();
    void Stop();
    // The worst lateness seen since Start, in milliseconds.
    double MaxLatenessMs() const { return static_cast<double>(maxLatenessNs_) / 1e6; }
    int Ticks() const { return ticks_; }

private:
    void OnTick();

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastTickNs_ = 0;
    qint64 maxLatenessNs_ = 0;
    int ticks_ = 0;
};

} // namespace torvane::bench
