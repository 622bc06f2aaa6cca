// The display on Linux: X11, with or without a compositor, and XWayland;
// Wayland itself through display_wayland.cpp.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "frame/display.h"
#include "frame/display_wayland.h"
#include "platform/debug_print.h"

namespace {

constexpr int kFatalStatus = 1;
constexpr char kVideoDriver[] = "SDL_VIDEODRIVER";
constexpr char kWaylandDriver[] = "wayland";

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

// A Wayland session. Left to itself, SDL 2 would take the compositor's
// XWayland (X11 comes first in its order).
bool SessionIsWayland()
{
    return IsSet("WAYLAND_DISPLAY");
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

// Who puts the window's pictures on the screen, and so what tells when they
// are seen:
//   kServer      the X server itself (no compositor): the window's damage;
//   kCompositor  an X compositor (picom, xfwm4's, KWin on X11): its drawing
//                on the screen (the root window's damage) after the window's;
//   kSwayXWayland  sway, through XWayland: nothing reports when sway shows
//                the window (XWayland 22's Present completions for a window
//                drawn by copies follow XWayland's own timer, not sway's
//                frames); measured, sway shows it 1.5 frames after XWayland
//                has it (XWayland waits for sway's frame callback of the
//                picture before, sway for its next frame);
//   kUnknown     another compositor through XWayland: the damage, as on X,
//                and the viewer's --av-offset for the rest.
enum class Shower { kServer, kCompositor, kSwayXWayland, kUnknown };
constexpr double kSwayXWaylandPeriodsLater = 1.5;

// Watches the window's damage on a connection and a thread of its own, until
// the display is hidden at the end; the thread is left to the process's exit.
struct PictureWatch {
    Display* display = nullptr;
    Window window = 0;
    Shower shower = Shower::kServer;
    int damageEvent = 0;
    bool pending = false;               // the window has a picture the compositor has not drawn
    Clock::time_point pendingSince{};   // when it arrived
    std::mutex lock;
    std::vector<ShownPicture> shown;
    // Held while the thread talks to the server; `stopped` is read under it.
    std::mutex talking;
    bool stopped = false;
};

PictureWatch* watch = nullptr;
XErrorHandler othersErrors = nullptr;  // the handler before the watch's own

// The watch's requests may name a window's damage the server has just freed
// with the window (a window destroyed, its client's connection killed):
// errors on the watch's connection are ignored, others go to the handler
// before (Xlib's own prints them and ends the program).
int IgnoreWatchErrors(Display* display, XErrorEvent* error)
{
    if (watch != nullptr && display == watch->display)
        return 0;
    return othersErrors != nullptr ? othersErrors(display, error) : 0;
}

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

void NoteShown(PictureWatch* w, const ShownPicture& picture)
{
    std::lock_guard<std::mutex> guard(w->lock);
    if (w->shown.size() < kMostKeptPictures)
        w->shown.push_back(picture);
}

// A new picture of the window is in the server: seen now where the server
// shows it; where an X compositor shows it, when it next draws.
void OnWindowDamage(PictureWatch* w, Clock::time_point at)
{
    switch (w->shower) {
    case Shower::kServer:
    case Shower::kUnknown:
        NoteShown(w, {at, at});
        break;
    case Shower::kSwayXWayland:
        NoteShown(w, {at, at, kSwayXWaylandPeriodsLater});
        break;
    case Shower::kCompositor:
        // Of pictures arriving between two of its drawings, the last is seen.
        w->pending = true;
        w->pendingSince = at;
        break;
    }
}

// The X compositor drew on the screen: the window's picture waiting since
// before then is seen.
void OnCompositorDrawing(PictureWatch* w, Clock::time_point at)
{
    if (!w->pending || at < w->pendingSince)
        return;
    w->pending = false;
    NoteShown(w, {w->pendingSince, at});
}

void OnEvent(PictureWatch* w, XEvent& event)
{
    if (event.type != w->damageEvent + XDamageNotify)
        return;
    const auto* notify = reinterpret_cast<const XDamageNotifyEvent*>(&event);
    XDamageSubtract(w->display, notify->damage, None, None);
    const Clock::time_point at = ReportedAt(notify->timestamp);
    if (notify->drawable == w->window)
        OnWindowDamage(w, at);
    else
        OnCompositorDrawing(w, at);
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
            OnEvent(w, event);
        }
    }
}

// A compositing manager owns the screen's _NET_WM_CM_S<n> selection.
bool CompositorRuns(Display* display)
{
    char name[32];
    std::snprintf(name, sizeof name, "_NET_WM_CM_S%d", DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, name, False)) != None;
}

// What shows the window, and where that is an X compositor, its drawing on
// the screen watched too.
void WatchWhatShowsIt(PictureWatch* w)
{
    if (SessionIsWayland()) {
        w->shower = IsSet("SWAYSOCK") ? Shower::kSwayXWayland : Shower::kUnknown;
    } else if (CompositorRuns(w->display)) {
        w->shower = Shower::kCompositor;
        XDamageCreate(w->display, DefaultRootWindow(w->display), XDamageReportNonEmpty);
    }
}

}  // namespace

namespace {

void SayTheXServerCannotBeReached()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        SDL_SetError("no display to show the picture on (DISPLAY is not set)");
    else
        SDL_SetError("no display to show the picture on (the X server %s cannot be reached)", display);
}

bool AskedForWayland()
{
    const char* asked = std::getenv(kVideoDriver);
    return asked != nullptr && std::strcmp(asked, kWaylandDriver) == 0;
}

// A Wayland session gets Wayland itself where the compositor offers a seat:
// there the compositor tells when each picture is seen (its presentation
// feedback, a display's page flips on a real desktop). Through XWayland
// nothing does: measured on sway, the picture came 25 ms late with only the
// X server's reports, and is in step only where that lag is known (sway);
// on GNOME's and KDE's XWayland it would be about that late
// (bench/NOTES.md). XWayland where the compositor has no seat, on which
// SDL's wayland driver would crash.
bool ChooseForWaylandSession()
{
    const WaylandCompositor compositor = AskWaylandCompositor();
    if (compositor.reached && compositor.hasSeat) {
        setenv(kVideoDriver, kWaylandDriver, 1);
        return true;
    }
    if (IsSet("DISPLAY") && XServerTakesConnections()) {
        setenv(kVideoDriver, "x11", 1);
        return true;
    }
    SDL_SetError("no display to show the picture on (the Wayland compositor %s %s, and there is no X server)",
                 std::getenv("WAYLAND_DISPLAY"), compositor.reached ? "offers no seat" : "cannot be reached");
    return false;
}

}  // namespace

bool ChooseVideoDriver()
{
    // SDL 2.26's wayland driver crashes at its start on a compositor without
    // a seat (weston's headless back-end): a clean failure instead.
    if (AskedForWayland() && !AskWaylandCompositor().hasSeat) {
        SDL_SetError("no display to show the picture on (the Wayland compositor %s cannot be reached or offers "
                     "no seat, which SDL's wayland driver needs)",
                     IsSet("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "wayland-0");
        return false;
    }
    if (SessionIsWayland() && !IsSet(kVideoDriver))
        return ChooseForWaylandSession();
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
    StopWatchingWaylandPictures();
    WithSdlWindow([](Display* display, Window window) {
        XUnmapWindow(display, window);
        XFlush(display);
    });
}

bool WatchShownPictures()
{
    XWindow sdl;
    if (watch != nullptr)
        return false;
    if (!FindSdlWindow(sdl))
        return WatchWaylandPictures();
    Display* display = XOpenDisplay(DisplayString(sdl.display));
    if (display == nullptr)
        return false;
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        XCloseDisplay(display);
        return false;
    }
    auto* w = new PictureWatch;
    w->display = display;
    w->window = sdl.window;
    w->damageEvent = damageEvent;
    WatchWhatShowsIt(w);
    XDamageCreate(display, sdl.window, XDamageReportNonEmpty);
    XFlush(display);
    watch = w;
    othersErrors = XSetErrorHandler(IgnoreWatchErrors);
    std::thread(WatchPictures, watch).detach();
    return true;
}

std::vector<ShownPicture> TakeShownPictures()
{
    std::vector<ShownPicture> shown;
    if (watch != nullptr) {
        std::lock_guard<std::mutex> guard(watch->lock);
        shown.swap(watch->shown);
    }
    for (const ShownPicture& picture : TakeWaylandPictures())
        shown.push_back(picture);
    return shown;
}
