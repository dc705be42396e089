// Sends datagrams to a port on 127.0.0.1 from a thread of its own: at a fixed rate, as fast as
// the socket takes them, or no further ahead of the receiver than a given credit. Loopback only:
// the destination address is fixed here, not taken from the caller.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>
#include <thread>

namespace torvane::bench {

class LoopbackSender {
public:
    struct Plan {
        std::uint16_t port = 0;
        // Datagrams per second; 0 sends as fast as the socket takes them.
        double ratePerSecond = 0;
        std::chrono::milliseconds duration{1000}; // stops after this time ...
        std::int64_t maxDatagrams = 0;            // ... or this many datagrams
        // Payload of datagram number i, valid until the next call (made on the sender's thread).
        std::function<std::string_view(std::int64_t i)> payload;
        // With a credit: datagram i waits until i - *consumed < credit.
        const std::atomic<std::int64_t>* consumed = nullptr;
        std::int64_t credit = 0;
    };

    explicit LoopbackSender(Plan plan); // starts sending at once
    ~LoopbackSender();                  // waits for the thread
    LoopbackSender(const LoopbackSender&) = delete;
    LoopbackSender& operator=(const LoopbackSender&) = delete;

    bool Finished() const { return finished_.load(); }
    std::int64_t Sent() const { return sent_.load(); }
    // From the first send to the last; valid once Finished().
    double SendSeconds() const { return sendSeconds_; }
    bool Failed() const { return failed_.load(); }

private:
    void Run();
    bool WaitForTurn(std::int64_t i, std::chrono::steady_clock::time_point start) const;

    Plan plan_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> failed_{false};
    std::atomic<std::int64_t> sent_{0};
    double sendSeconds_ = 0;
    std::thread thread_;
};

} // namespace torvane::bench
