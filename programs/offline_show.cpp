#include "programs/offline_show.h"

#include "frame/frame_clock.h"
#include "show/schedule.h"

int64_t OfflineShow::FrameCount() const
{
    return FirstFrameFrom(ShowEndSeconds(), fps());
}
