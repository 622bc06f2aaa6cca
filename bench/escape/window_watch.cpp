/*
 * Start finds the window and selects its events, then hands the X connection to a thread running
 * Run, which records the first key press and the first disappearance in atomics that can be read
 * meanwhile. The connection has one user at a time: the caller until the thread starts, the thread
 * until Stop has joined it, then the caller again to close it.
 */
#include "escape/window_watch.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kPollMs = 5;

double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The monotonic moment of an X server time (milliseconds of the monotonic
// clock, 32 bits), taken just now: the middle of its millisecond.
double ServerMs(Time serverMs)
{
    const double now = NowMs();
    const auto nowMs = static_cast<int64_t>(now);
    // Unsigned 32-bit subtraction survives the wrap of the server's counter: with now at
    // 4294967300 (low bits 4) and an event at 4294967290, the difference is 10.
    const int64_t back = static_cast<uint32_t>(static_cast<uint32_t>(nowMs) - static_cast<uint32_t>(serverMs));
    return static_cast<double>(nowMs - back) + 0.5;
}

// Depth first, the window itself before its children; the title must match exactly, and 0 means no
// match.
Window FindNamed(Display* display, Window window, const std::string& name)
{
    char* title = nullptr;
    if (XFetchName(display, window, &title) != 0 && title != nullptr) {
        const bool match = name == title;
        XFree(title);
        if (match)
            return window;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i)
        found = FindNamed(display, children[i], name);
    if (children != nullptr)
        XFree(children);
    return found;
}

// The window may go at any moment: a request about it is then refused, which
// is no reason to end the measurement.
int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

}  // namespace

bool WindowWatch::Start(const std::string& display, const std::string& caption)
{
    Stop();
    // Xlib's handler is process-wide, and its default one would exit the program.
    XSetErrorHandler(IgnoreError);
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr)
        return false;
    const Window window = FindNamed(d, DefaultRootWindow(d), caption);
    if (window == 0) {
        XCloseDisplay(d);
        return false;
    }
    XSelectInput(d, window, KeyPressMask | StructureNotifyMask);
    // Waits until the server has taken the selection, so a key sent after Start returns is
    // reported.
    XSync(d, False);
    display_ = d;
    window_ = window;
    keyDownMs_ = 0;
    goneMs_ = 0;
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void WindowWatch::Run()
{
    auto* d = static_cast<Display*>(display_);
    pollfd connection = {ConnectionNumber(d), POLLIN, 0};
    while (running_) {
        // The timeout lets the loop notice a cleared running_ even when no event arrives.
        poll(&connection, 1, kPollMs);
        while (XPending(d) > 0) {
            XEvent event;
            XNextEvent(d, &event);
            // A held key repeats its press events; only the first counts.
            if (event.type == KeyPress && keyDownMs_ == 0)
                keyDownMs_ = ServerMs(event.xkey.time);
            // A window may be unmapped and then destroyed; the earlier event stands. Neither
            // carries a server time, so the moment of reading is taken.
            if ((event.type == UnmapNotify || event.type == DestroyNotify) && goneMs_ == 0)
                goneMs_ = NowMs();
        }
    }
}

void WindowWatch::Stop()
{
    // Makes a second Stop, or one without a successful Start, do nothing.
    if (!running_.exchange(false))
        return;
    thread_.join();
    XCloseDisplay(static_cast<Display*>(display_));
    display_ = nullptr;
}
