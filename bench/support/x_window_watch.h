// Watches an X display (Xvfb in the benchmarks) for a process's first top-level window: when it
// is mapped, and when its first frame has been drawn into it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

typedef struct _XDisplay Display;

namespace torvane::bench {

class XWindowWatch {
public:
    using Clock = std::chrono::steady_clock;

    // Opens $DISPLAY and starts listening for windows being mapped; throws if there is none.
    // The root window must be black (Xvfb -br), so that a drawn window can be told apart.
    XWindowWatch();
    ~XWindowWatch();
    XWindowWatch(const XWindowWatch&) = delete;
    XWindowWatch& operator=(const XWindowWatch&) = delete;

    struct Shown {
        Clock::time_point mapped;
        Clock::time_point drawn;
        unsigned long window = 0;
    };
    // Waits until a top-level window of `pid` is mapped and drawn, or until `limit`.
    std::optional<Shown> WaitForWindow(pid_t pid, std::chrono::milliseconds limit);

    // Asks the window to close as its close box would (WM_DELETE_WINDOW).
    void RequestClose(unsigned long window);

private:
    bool BelongsTo(unsigned long window, pid_t pid);
    bool IsDrawn(unsigned long window);

    Display* display_ = nullptr;
};

} // namespace torvane::bench
