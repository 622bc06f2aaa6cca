// The display on X11.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "frame/display.h"
#include "platform/debug_print.h"

namespace {

constexpr int kFatalStatus = 1;

// Xlib calls this when the connection to the X server breaks, and exits after
// it; that exit would run SDL's shutdown, which talks to the dead server and
// can wait on it for good.
int EndOnLostDisplay(Display* display)
{
    DebugPrint("Display lost: the connection to the X server %s was broken\n", DisplayString(display));
    _exit(kFatalStatus);
}

constexpr int kPollMs = 100;
// An X server keeps time in milliseconds of the monotonic clock, in 32 bits.
// A report further back than this was not stamped on this machine's clock
// (a remote server): its arrival is used instead.
constexpr int64_t kLatestReportMs = 1000;
constexpr size_t kMostKeptPictures = 256;

using Clock = std::chrono::steady_clock;

// The program's window as SDL's X11 driver has it; false on another driver.
bool SdlWindow(SDL_SysWMinfo& info)
{
    SDL_VERSION(&info.version);
    return SDL_GetWMInfo(&info) > 0 && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr;
}

// Watches the window's damage on a connection and a thread of its own. It
// lives as long as the process: the thread is left running at exit.
struct PictureWatch {
    Display* display = nullptr;
    int damageEvent = 0;
    std::mutex lock;
    std::vector<Clock::time_point> shown;
};

PictureWatch* watch = nullptr;

// The moment of a report stamped `serverMs` by the X server, received now:
// the middle of the server's millisecond.
Clock::time_point ReportedAt(Time serverMs)
{
    const Clock::time_point now = Clock::now();
    const int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const int64_t back = static_cast<uint32_t>(static_cast<uint32_t>(nowMs) - static_cast<uint32_t>(serverMs));
    if (back > kLatestReportMs)
        return now;
    return Clock::time_point(std::chrono::milliseconds(nowMs - back)) + std::chrono::microseconds(500);
}

void WatchPictures(PictureWatch* w)
{
    pollfd connection = {ConnectionNumber(w->display), POLLIN, 0};
    for (;;) {
        poll(&connection, 1, kPollMs);
        while (XPending(w->display) > 0) {
            XEvent event;
            XNextEvent(w->display, &event);
            if (event.type != w->damageEvent + XDamageNotify)
                continue;
            const auto* notify = reinterpret_cast<const XDamageNotifyEvent*>(&event);
            XDamageSubtract(w->display, notify->damage, None, None);
            std::lock_guard<std::mutex> guard(w->lock);
            if (w->shown.size() < kMostKeptPictures)
                w->shown.push_back(ReportedAt(notify->timestamp));
        }
    }
}

}  // namespace

void WatchForLostDisplay()
{
    XSetIOErrorHandler(EndOnLostDisplay);
}

void HideDisplay()
{
    SDL_SysWMinfo info;
    if (!SdlWindow(info))
        return;
    if (info.info.x11.lock_func != nullptr)
        info.info.x11.lock_func();
    XUnmapWindow(info.info.x11.display, info.info.x11.window);
    XFlush(info.info.x11.display);
    if (info.info.x11.unlock_func != nullptr)
        info.info.x11.unlock_func();
}

bool WatchShownPictures()
{
    SDL_SysWMinfo info;
    if (watch != nullptr || !SdlWindow(info))
        return false;
    Display* display = XOpenDisplay(DisplayString(info.info.x11.display));
    if (display == nullptr)
        return false;
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        XCloseDisplay(display);
        return false;
    }
    XDamageCreate(display, info.info.x11.window, XDamageReportNonEmpty);
    XFlush(display);
    watch = new PictureWatch;
    watch->display = display;
    watch->damageEvent = damageEvent;
    std::thread(WatchPictures, watch).detach();
    return true;
}

std::vector<std::chrono::steady_clock::time_point> TakeShownPictures()
{
    std::vector<Clock::time_point> shown;
    if (watch != nullptr) {
        std::lock_guard<std::mutex> guard(watch->lock);
        shown.swap(watch->shown);
    }
    return shown;
}
