/*
 * One thread sends numbered datagrams to loopback until the plan's time or count runs out or a
 * send fails. Before each one, WaitForTurn holds it back until both the rate and the credit allow
 * it. Progress and outcome reach other threads through atomics.
 */
#include "support/loopback_sender.h"

#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace torvane::bench {

using namespace std::chrono_literals;

namespace {

// A rate-paced sender sleeps this long when nothing is due yet; what fell due meanwhile goes
// out in one burst, which keeps the average rate exact.
constexpr auto kPacingNap = 100us;

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

} // namespace

// thread_ is declared last, so the plan and the atomics exist before Run uses them.
LoopbackSender::LoopbackSender(Plan plan) : plan_(std::move(plan)), thread_([this] { Run(); }) {}

LoopbackSender::~LoopbackSender() {
    if (thread_.joinable())
        thread_.join();
}

bool LoopbackSender::WaitForTurn(std::int64_t i,
                                 std::chrono::steady_clock::time_point start) const {
    const auto deadline = start + plan_.duration;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        bool due = true;
        // Due times count from the start, not from the previous send: at 1000 per second datagram
        // 5 is due at 5 ms, even if datagram 4 went late.
        if (plan_.ratePerSecond > 0)
            due = now - start >=
                  std::chrono::duration<double>(static_cast<double>(i) / plan_.ratePerSecond);
        // With credit 4 and 10 consumed, datagram 13 may go (3 < 4) and 14 waits for one more.
        if (due && plan_.consumed)
            due = i - plan_.consumed->load() < plan_.credit;
        if (due)
            return true;
        std::this_thread::sleep_for(kPacingNap);
    }
}

void LoopbackSender::Run() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in source = Loopback(0);
    const sockaddr_in destination = Loopback(plan_.port);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) {
        failed_ = true;
        finished_ = true;
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    for (std::int64_t i = 0; i < plan_.maxDatagrams && WaitForTurn(i, start); ++i) {
        const std::string_view payload = plan_.payload(i);
        const ssize_t sent =
            ::sendto(fd, payload.data(), payload.size(), 0,
                     reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == ENOBUFS) {
                // The loop's ++i restores i, and WaitForTurn runs again, so retries still end at
                // the deadline.
                --i; // the socket took nothing: offer the same datagram again
                continue;
            }
            failed_ = true;
            break;
        }
        last = std::chrono::steady_clock::now();
        sent_.store(i + 1);
    }
    ::close(fd);
    sendSeconds_ = std::chrono::duration<double>(last - start).count();
    // Set after sendSeconds_, a plain double, so a thread that sees true can read it.
    finished_ = true;
}

} // namespace torvane::bench
