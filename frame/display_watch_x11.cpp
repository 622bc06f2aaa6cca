// Xlib calls this handler when the connection to the X server breaks, then
// exits; its exit would run SDL's shutdown, which talks to the dead server and
// can wait on it for good.
#include <X11/Xlib.h>
#include <unistd.h>

#include "frame/display_watch.h"
#include "platform/debug_print.h"

namespace {

constexpr int kFatalStatus = 1;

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
