/*
 * Counts the show's frames and maps a music time to one of them.
 */
#include "programs/offline_show.h"

#include <algorithm>

#include "frame/frame_clock.h"
#include "show/schedule.h"

int64_t OfflineShow::FrameCount() const
{
    return FirstFrameFrom(ShowEndSeconds(), fps());
}

int64_t OfflineShow::StillFrame(double seconds) const
{
    // Frames count from 0, so 100 frames cap at 99.
    return std::min(FrameShownAt(seconds, fps()), FrameCount() - 1);
}
