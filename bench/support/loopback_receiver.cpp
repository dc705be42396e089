/*
 * A thread stores each loopback datagram with its arrival time, while callers read the list under
 * a mutex or its size through an atomic. The constructor starts the thread only once the socket is
 * fully set up; the destructor raises a flag that the thread checks between reads.
 */
#include "support/loopback_receiver.h"

#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace torvane::bench {

using namespace std::chrono_literals;

namespace {

// How often the reading thread looks whether it should stop, when nothing arrives.
constexpr auto kReadTimeout = 20ms;
constexpr std::size_t kLargestDatagram = 65536;

} // namespace

LoopbackReceiver::LoopbackReceiver() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // Without a receive timeout a silent socket would hold the thread in recv, and the
    // destructor's join would not return.
    const timeval timeout{0, std::chrono::microseconds(kReadTimeout).count()};
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) {
        failed_ = true;
        return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
}

LoopbackReceiver::~LoopbackReceiver() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    // Closed only after the join, since the thread reads from the descriptor until then.
    if (fd_ >= 0)
        ::close(fd_);
}

std::vector<LoopbackReceiver::Arrival> LoopbackReceiver::Since(std::int64_t first) const {
    const std::lock_guard lock(mutex_);
    if (first >= static_cast<std::int64_t>(arrivals_.size()))
        return {};
    return {arrivals_.begin() + first, arrivals_.end()};
}

LoopbackReceiver::Arrival LoopbackReceiver::At(std::int64_t index) const {
    const std::lock_guard lock(mutex_);
    return arrivals_.at(static_cast<std::size_t>(index));
}

void LoopbackReceiver::Run() {
    std::string buffer(kLargestDatagram, '\0');
    while (!stop_.load()) {
        const ssize_t size = ::recv(fd_, buffer.data(), buffer.size(), 0);
        // Taken before the lock, so waiting for a reader of the list does not add to the arrival
        // time.
        const auto now = Clock::now();
        if (size < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            failed_ = true;
            return;
        }
        const std::lock_guard lock(mutex_);
        arrivals_.push_back({now, buffer.substr(0, static_cast<std::size_t>(size))});
        // Stored after the push, so an index below the count is already in the list.
        count_.store(static_cast<std::int64_t>(arrivals_.size()));
    }
}

} // namespace torvane::bench
