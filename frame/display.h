// What the frame asks of the display beyond SDL 1.2's calls, one file per
// system: display_x11.cpp, display_win32.cpp.
#pragma once

// A display that goes away (its server killed, the connection cut) ends the
// program at once with status 1 and one line saying so: the normal shutdown
// would wait on the dead connection. Called once the display is open.
void WatchForLostDisplay();

// Takes the picture off the screen at once, before the slower shutdown
// (leaving full screen, closing the display) runs.
void HideDisplay();

// The display's refresh rate in Hz, 0 when it is not known; asked only where
// the frame paces its flips itself (flip_self_paced.cpp).
int DisplayRefreshHz();
