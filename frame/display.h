// What the frame asks of the display beyond SDL 1.2's calls.
#pragma once

// A display that goes away (its server killed, the connection cut) ends the
// program at once with status 1 and one line saying so: the normal shutdown
// would wait on the dead connection. Called once the display is open.
void WatchForLostDisplay();

// Takes the picture off the screen at once, before the slower shutdown
// (leaving full screen, closing the display) runs.
void HideDisplay();
