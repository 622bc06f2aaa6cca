/*
 * Moves an offline show by frame number: UpdateTo turns the distance from the last frame into
 * elapsed milliseconds, and JumpToScene reaches a scene through it.
 */
#include "bench_show.h"

#include "frame/frame_clock.h"
#include "media/image_memory.h"
#include "platform/audio/manual_clock.h"
#include "show/schedule.h"

namespace {

constexpr DWORD kMidLevel = 0x40004000;  // half of full scale on both channels

}  // namespace

BenchShow::BenchShow(int fps) : offline_(fps)
{
    AudioSetManualLevel(kMidLevel);
    while (WarmImageMemory()) {
    }
}

int64_t BenchShow::FirstFrameFrom(double seconds) const
{
    return ::FirstFrameFrom(seconds, offline_.fps());
}

bool BenchShow::UpdateTo(int64_t frame)
{
    const int fps = offline_.fps();
    // The difference of two absolute times, so the steps add up to the clock's own total. It is
    // unsigned, so `frame` must not lie before lastFrame_.
    Uint32 elapsed = static_cast<Uint32>(MillisecondsAt(frame, fps) - MillisecondsAt(lastFrame_, fps));
    lastFrame_ = frame;
    return offline_.UpdateAt(FrameSeconds(frame, fps), elapsed, nullptr);
}

void BenchShow::JumpToScene(int scene)
{
    int64_t first = FirstFrameFrom(SceneStartSeconds(scene));
    // The first pass carries all the elapsed time; later passes repeat the same frame with 0 ms.
    while (show.scene < scene) {
        if (!UpdateTo(first))
            return;
    }
}

void BenchShow::ReloadAs(int scene)
{
    show.UnloadScene();
    show.scene = scene;
    show.LoadScene();
}
