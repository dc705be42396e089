// A full disk for the tests: while one of these lives, the process may write files only up to
// `bytes` long, and a write past that is refused after the part that fits, as on a full disk
// (SIGXFSZ ignored, so the write fails with EFBIG instead of ending the process).
#pragma once

#include <csignal>
#include <cstdint>
#include <sys/resource.h>

namespace torvane::testing {

class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes) : savedHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    void (*savedHandler_)(int);
    rlimit saved_{};
};

} // namespace torvane::testing
