// A UDP socket on 127.0.0.1 read by a thread of its own, standing in for the robot: the thread
// waits in a blocking read and takes the time (steady clock) the moment each datagram is handed
// to it, so nothing of the sender's thread or event loop is in that time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace torvane::bench {

class LoopbackReceiver {
public:
    using Clock = std::chrono::steady_clock;
    struct Arrival {
        Clock::time_point time;
        std::string payload;
    };

    LoopbackReceiver();  // binds a port on 127.0.0.1 the system picks and starts reading
    ~LoopbackReceiver(); // stops the thread (within one read timeout) and waits for it
    LoopbackReceiver(const LoopbackReceiver&) = delete;
    LoopbackReceiver& operator=(const LoopbackReceiver&) = delete;

    std::uint16_t Port() const { return port_; }
    // The socket could not be made or read.
    bool Failed() const { return failed_.load(); }
    // Datagrams received so far; safe from any thread.
    std::int64_t Count() const { return count_.load(); }
    // Arrivals number `first` up to the last so far.
    std::vector<Arrival> Since(std::int64_t first) const;
    // Arrival number `index`, which must be below Count().
    Arrival At(std::int64_t index) const;

private:
    void Run();

    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::atomic<std::int64_t> count_{0};
    mutable std::mutex mutex_;
    std::vector<Arrival> arrivals_;
    std::thread thread_;
};

} // namespace torvane::bench
