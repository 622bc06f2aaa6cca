// The display on Wayland itself (SDL's wayland driver through the SDL 1.2
// layer): whether a Wayland session gets it, and when the compositor shows
// the program's pictures (its presentation feedback). Called from the
// display of the platform (display_x11.cpp), which serves X11 and Wayland
// sessions alike.
#pragma once

#include <vector>

#include "frame/display.h"

// The compositor at WAYLAND_DISPLAY: whether it answers, and whether it
// offers a seat (input), without which SDL 2.26's wayland driver crashes at
// its start (it uses the seat's state unchecked).
struct WaylandCompositor {
    bool reached = false;
    bool hasSeat = false;
};
WaylandCompositor AskWaylandCompositor();

// Starts asking the compositor when each picture of SDL's window reaches the
// screen (wp_presentation); false where the window is not a Wayland one or
// the compositor does not tell.
bool WatchWaylandPictures();
// The pictures the compositor showed since the last call, oldest first.
// Called once after each flip: the compositor is asked about the picture of
// the next one.
std::vector<ShownPicture> TakeWaylandPictures();
// Nothing more is asked or noted: the display is closing.
void StopWatchingWaylandPictures();
