/*
 * Times a process's window from the client side of X. The constructor subscribes to the root
 * window's child events, so the watch has to exist before the process maps its window.
 * WaitForWindow then works in two phases under one deadline: it reads map events until one belongs
 * to the process, then samples that window's pixels until one is not black. The window id it
 * returns is what RequestClose takes.
 */
#include "support/x_window_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <array>
#include <stdexcept>
#include <thread>

namespace torvane::bench {

using namespace std::chrono_literals;

namespace {

// How often a mapped window is looked at for its first frame.
constexpr auto kDrawPollInterval = 250us;

// A window can vanish between the event and the request about it; that is no reason to exit.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

XWindowWatch::XWindowWatch() {
    display_ = XOpenDisplay(nullptr);
    if (!display_)
        throw std::runtime_error("cannot open the X display (DISPLAY)");
    // The handler is set for the whole process, not just this connection; Xlib's default one would
    // exit.
    XSetErrorHandler(IgnoreXError);
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    // Waits until the server has handled the selection, so a window mapped after the constructor
    // returns is reported.
    XSync(display_, False);
}

XWindowWatch::~XWindowWatch() {
    XCloseDisplay(display_);
}

bool XWindowWatch::BelongsTo(unsigned long window, pid_t pid) {
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display_, window, pidAtom, 0, 1, False, XA_CARDINAL,
                                          &type, &format, &items, &remaining, &data) == Success &&
                       data && items == 1 && format == 32;
    // Xlib hands back format 32 items as longs, even where a long has 64 bits.
    const bool ours = found && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
    if (data)
        XFree(data);
    return ours;
}

// A mapped window that nobody has drawn into still shows the black root under it.
bool XWindowWatch::IsDrawn(unsigned long window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    // Near two opposite corners and the centre: a 370 by 303 window is read at (4,4), (185,151)
    // and (365,298). One pixel that isn't black is enough.
    const std::array<std::pair<int, int>, 3> points = {
        {{4, 4},
         {attributes.width / 2, attributes.height / 2},
         {attributes.width - 5, attributes.height - 5}}};
    for (const auto& [x, y] : points) {
        XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            continue;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        if (pixel != BlackPixel(display_, DefaultScreen(display_)))
            return true;
    }
    return false;
}

std::optional<XWindowWatch::Shown> XWindowWatch::WaitForWindow(pid_t pid,
                                                               std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    Shown shown;
    while (Clock::now() < deadline) {
        // Stops at the first match, so later windows of the process don't replace it.
        while (!shown.window && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect &&
                BelongsTo(event.xmap.window, pid)) {
                shown.mapped = Clock::now();
                shown.window = event.xmap.window;
            }
        }
        if (!shown.window) {
            // Xlib's queue is empty here, so sleeping on the socket misses no event; the 1 ms
            // timeout keeps the deadline checked.
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&connection, 1, 1);
            continue;
        }
        if (IsDrawn(shown.window)) {
            shown.drawn = Clock::now();
            return shown;
        }
        std::this_thread::sleep_for(kDrawPollInterval);
    }
    return std::nullopt;
}

void XWindowWatch::RequestClose(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask, the server delivers the message to the client that created the window.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

} // namespace torvane::bench
