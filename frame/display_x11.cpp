// The display on X11.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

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

}  // namespace

void WatchForLostDisplay()
{
    XSetIOErrorHandler(EndOnLostDisplay);
}

void HideDisplay()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr)
        return;
    if (info.info.x11.lock_func != nullptr)
        info.info.x11.lock_func();
    XUnmapWindow(info.info.x11.display, info.info.x11.window);
    XFlush(info.info.x11.display);
    if (info.info.x11.unlock_func != nullptr)
        info.info.x11.unlock_func();
}
