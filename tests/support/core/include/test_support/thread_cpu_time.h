// CPU time used by the calling thread, user and system together: what a test watches to tell an
// idle event loop from a busy one.
#pragma once

#include <chrono>

#include <sys/resource.h>

namespace torvane::testing {

inline std::chrono::microseconds ThreadCpuTime() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto seconds = std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
    return seconds + std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

} // namespace torvane::testing
