// What the frame asks of the display beyond SDL 1.2's calls, one file per
// system: display_x11.cpp (Linux, with display_wayland.cpp for Wayland
// itself), display_win32.cpp, display_web.cpp.
#pragma once

#include <chrono>
#include <vector>

// Before SDL starts: where the session leaves no doubt which display it has,
// SDL is asked for that one alone, so that it does not try others (a failed
// try may print on standard error). False, with SDL's error set, when that
// display cannot be reached.
bool ChooseVideoDriver();
// After SDL could not start its video: where that was for want of a display
// (SDL's X11 driver could not connect, say the X server refused it for a
// moment), SDL's error becomes the program's "no display to show the picture
// on (...)"; SDL's own words are kept otherwise.
void ExplainVideoFailure();

// Once a full-screen display is open: makes it cover the whole screen where
// nothing else does (on X11, no window manager that takes full-screen
// requests), so that the picture is scaled to the screen as SDL expects.
void CoverTheScreen();

// A display that goes away (its server killed, the connection cut) ends the
// program at once with status 1 and one line saying so: the normal shutdown
// would wait on the dead connection. Called once the display is open.
void WatchForLostDisplay();

// Takes the picture off the screen at once, before the slower shutdown
// (leaving full screen, closing the display) runs; nothing more is noted of
// shown pictures after it.
void HideDisplay();

// Starts noting when the display shows a new picture of the program's window,
// where it reports that (a local X server with the DAMAGE extension, an X
// compositor's drawing after it, a Wayland compositor's presentation
// feedback); false where it does not, and then nothing is noted. Called once
// the display is open.
bool WatchShownPictures();

// A picture the display showed. `arrived`: when it reached what noted it (the
// X server had it; the compositor took the flip's commit), which tells whose
// flip it was: the last one called before then. `seen`: when it reached the
// screen, and `periodsLater` display periods after that where the display is
// known to show it later than it can tell (XWayland on sway).
struct ShownPicture {
    std::chrono::steady_clock::time_point arrived;
    std::chrono::steady_clock::time_point seen;
    double periodsLater = 0;
};
// The pictures the display showed since the last call, oldest first.
std::vector<ShownPicture> TakeShownPictures();

// The display's refresh rate in Hz, 0 when it is not known; asked only where
// the frame paces its flips itself (flip_self_paced.cpp).
int DisplayRefreshHz();
