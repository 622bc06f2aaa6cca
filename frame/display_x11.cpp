// The display on X11.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "frame/display.h"
#include "platform/debug_print.h"

namespace {

constexpr int kFatalStatus = 1;
constexpr char kVideoDriver[] = "SDL_VIDEODRIVER";

// Xlib calls this when the connection to the X server breaks, and exits after
// it; that exit would run SDL's shutdown, which talks to the dead server and
// can wait on it for good.
int EndOnLostDisplay(Display* display)
{
    DebugPrint("Display lost: the connection to the X server %s was broken\n", DisplayString(display));
    _exit(kFatalStatus);
}

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// An X display and no Wayland one, and no video driver the user chose. SDL
// would try X11 first; but when the X server refuses the connection it goes
// on to Wayland, whose library prints an error about XDG_RUNTIME_DIR.
bool SessionIsX11()
{
    return IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet(kVideoDriver);
}

bool XServerTakesConnections()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay(display);
    return true;
}

// SDL's X11 connection and the window it shows the picture in.
struct XWindow {
    Display* display = nullptr;
    Window window = 0;
    void (*lock)() = nullptr;
    void (*unlock)() = nullptr;
};

bool FindSdlWindow(XWindow& found)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr)
        return false;
    found = {info.info.x11.display, info.info.x11.window, info.info.x11.lock_func, info.info.x11.unlock_func};
    return true;
}

// Runs `use` on SDL's window under SDL's display lock; nothing when there is
// no X11 window.
template <typename Use>
void WithSdlWindow(Use use)
{
    XWindow x;
    if (!FindSdlWindow(x))
        return;
    if (x.lock != nullptr)
        x.lock();
    use(x.display, x.window);
    if (x.unlock != nullptr)
        x.unlock();
}

bool xErrorSeen = false;

int NoteXError(Display*, XErrorEvent*)
{
    xErrorSeen = true;
    return 0;
}

// The first item of a property of 32-bit items, or `none` when the window has
// no such property (or is gone).
unsigned long FirstItem(Display* display, Window window, Atom property, Atom type, unsigned long none)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    unsigned long item = none;
    if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format, &count, &left,
                           &data) == Success &&
        actualType == type && format == 32 && count == 1)
        item = reinterpret_cast<unsigned long*>(data)[0];
    if (data != nullptr)
        XFree(data);
    return item;
}

bool PropertyListsAtom(Display* display, Window window, Atom property, Atom wanted)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    bool listed = false;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, XA_ATOM, &actualType, &format, &count, &left,
                           &data) == Success &&
        actualType == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<unsigned long*>(data);
        for (unsigned long i = 0; i < count && !listed; ++i)
            listed = atoms[i] == wanted;
    }
    if (data != nullptr)
        XFree(data);
    return listed;
}

// A running window manager that says it makes windows full screen on
// request (the way SDL asks). Its check window names itself; one left
// behind by a window manager that has ended is gone, and does not count.
bool WindowManagerTakesFullScreen(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
    const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
    if (check == None || supported == None || fullScreen == None)
        return false;
    const Window root = DefaultRootWindow(display);
    const Window manager = FirstItem(display, root, check, XA_WINDOW, None);
    if (manager == None)
        return false;
    XSync(display, False);
    xErrorSeen = false;
    auto previous = XSetErrorHandler(NoteXError);
    const Window named = FirstItem(display, manager, check, XA_WINDOW, None);
    XSync(display, False);
    XSetErrorHandler(previous);
    return !xErrorSeen && named == manager && PropertyListsAtom(display, root, supported, fullScreen);
}

constexpr int kPollMs = 100;
// An X server keeps time in milliseconds of the monotonic clock, in 32 bits.
// A report further back than this was not stamped on this machine's clock
// (a remote server): its arrival is used instead.
constexpr int64_t kLatestReportMs = 1000;
constexpr size_t kMostKeptPictures = 256;

using Clock = std::chrono::steady_clock;

// Watches the window's damage on a connection and a thread of its own, until
// the display is hidden at the end; the thread is left to the process's exit.
struct PictureWatch {
    Display* display = nullptr;
    int damageEvent = 0;
    std::mutex lock;
    std::vector<Clock::time_point> shown;
    // Held while the thread talks to the server; `stopped` is read under it.
    std::mutex talking;
    bool stopped = false;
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
        std::lock_guard<std::mutex> talking(w->talking);
        if (w->stopped)
            return;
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

void SayTheXServerCannotBeReached()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        SDL_SetError("no display to show the picture on (DISPLAY is not set)");
    else
        SDL_SetError("no display to show the picture on (the X server %s cannot be reached)", display);
}

}  // namespace

bool ChooseVideoDriver()
{
    if (!SessionIsX11())
        return true;
    if (!XServerTakesConnections()) {
        SayTheXServerCannotBeReached();
        return false;
    }
    setenv(kVideoDriver, "x11", 1);
    return true;
}

// SDL says "x11 not available" when its X11 driver, asked for by name, could
// not be made: it could not open a connection to the X server.
void ExplainVideoFailure()
{
    const char* driver = std::getenv(kVideoDriver);
    if (driver != nullptr && std::strcmp(driver, "x11") == 0 && std::strcmp(SDL_GetError(), "x11 not available") == 0)
        SayTheXServerCannotBeReached();
}

// SDL opens a full-screen display as a window of the size asked for and asks
// the window manager to make it full screen, while it scales the picture to
// the whole screen. With no window manager to do that, the window would stay
// at its size, centred, and show a part of the scaled picture.
void CoverTheScreen()
{
    WithSdlWindow([](Display* display, Window window) {
        if (WindowManagerTakesFullScreen(display))
            return;
        const SDL_VideoInfo* screen = SDL_GetVideoInfo();
        if (screen == nullptr || screen->current_w <= 0 || screen->current_h <= 0)
            return;
        XMoveResizeWindow(display, window, 0, 0, static_cast<unsigned>(screen->current_w),
                          static_cast<unsigned>(screen->current_h));
        XRaiseWindow(display, window);
        XFlush(display);
    });
}

void WatchForLostDisplay()
{
    XSetIOErrorHandler(EndOnLostDisplay);
}

namespace {

// Once the watch has stopped it sends nothing more: a request about the
// window's damage after SDL has destroyed the window (and its damage with
// it) would fail, and Xlib's handler of that error ends the program.
void StopWatchingPictures()
{
    if (watch == nullptr)
        return;
    std::lock_guard<std::mutex> talking(watch->talking);
    watch->stopped = true;
}

}  // namespace

void HideDisplay()
{
    StopWatchingPictures();
    WithSdlWindow([](Display* display, Window window) {
        XUnmapWindow(display, window);
        XFlush(display);
    });
}

bool WatchShownPictures()
{
    XWindow sdl;
    if (watch != nullptr || !FindSdlWindow(sdl))
        return false;
    Display* display = XOpenDisplay(DisplayString(sdl.display));
    if (display == nullptr)
        return false;
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        XCloseDisplay(display);
        return false;
    }
    XDamageCreate(display, sdl.window, XDamageReportNonEmpty);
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
