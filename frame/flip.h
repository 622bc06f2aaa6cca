// Showing a drawn frame at the display's pace, one file per kind of flip.
// Where SDL's flip waits for the display's refresh (the SDL 1.2 compatibility
// layer over SDL2, when asked to), the flip is all (flip_vsync.cpp). Where it
// returns at once (classic SDL 1.2, as on Windows), the frame waits out the
// rest of the refresh period itself (flip_self_paced.cpp) rather than drawing
// hundreds of frames a second that nobody sees.
#pragma once

#include <SDL.h>

// Before SDL opens the display: asks for flips that wait, where SDL can.
void PrepareFlips();
// Shows what was drawn on `screen`; returns when the next frame is due.
void FlipDisplay(SDL_Surface* screen);
