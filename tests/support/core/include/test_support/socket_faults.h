// Faults the system can put on a UDP socket of this process, for tests of what the links make
// of them: the socket found by its port, broken outright, or its sends refused by the kernel as
// a firewall rule refuses them. Linux only.
#pragma once

#include <cstddef>
#include <cstdint>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace torvane::testing {

// The descriptor of this process's IPv4 datagram socket bound to `port`, or -1.
inline int FindDatagramDescriptor(std::uint16_t port) {
    constexpr int kDescriptorsToScan = 1024;
    for (int fd = 0; fd < kDescriptorsToScan; ++fd) {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            address.sin_family != AF_INET || ntohs(address.sin_port) != port)
            continue;
        int type = 0;
        socklen_t typeLength = sizeof type;
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_DGRAM)
            return fd;
    }
    return -1;
}

// Puts /dev/null where the datagram socket on `port` was, so its next send or receive fails
// with ENOTSOCK, an error no link survives. False when there is no such socket.
inline bool BreakDatagramSocket(std::uint16_t port) {
    const int fd = FindDatagramDescriptor(port);
    if (fd < 0)
        return false;
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0)
        return false;
    const bool replaced = ::dup2(devNull, fd) == fd;
    ::close(devNull);
    return replaced;
}

// From now on the kernel refuses every datagram the calling thread sends from `descriptor`
// with `error`, as it does with EPERM for a packet a firewall rule drops; every other call
// goes through. A seccomp filter, which cannot be taken back: install it in a child process
// (a death test). False when the system offers no such filter.
inline bool RefuseSendsFrom(int descriptor, int error) {
#if defined(__x86_64__) || defined(__aarch64__)
#if defined(__x86_64__)
    constexpr std::uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#else
    constexpr std::uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#endif
    // The low half of the first argument, on these little-endian machines.
    constexpr std::uint32_t kFirstArgument = offsetof(seccomp_data, args);
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_sendmsg, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_sendto, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_sendmmsg, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFirstArgument),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(descriptor), 0, 1),
        BPF_STMT(BPF_RET | BPF_K,
                 SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    static_cast<void>(descriptor);
    static_cast<void>(error);
    return false;
#endif
}

} // namespace torvane::testing
