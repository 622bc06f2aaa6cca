// What the show takes from the desktop frame, for the offline driver: the
// frame's state and a quit request that only records itself.
#include "frame/frame.h"

FrameState frameState;

int RequestQuit()
{
    frameState.running = false;
    return 0;
}
