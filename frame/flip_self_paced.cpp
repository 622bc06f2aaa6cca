// For SDL builds whose flip returns at once (classic SDL 1.2 draws with GDI on
// Windows and has no way to wait for the display): after each flip the frame
// sleeps until the next refresh period begins. SDL_Delay sleeps in whole
// milliseconds (SDL sets the system timer to 1 ms); waking a little early
// costs nothing, since the schedule keeps the rate.
#include <chrono>

#include "frame/display.h"
#include "frame/flip.h"
#include "frame/frame_pacer.h"

namespace {

FramePacer& Pacer()
{
    static FramePacer pacer(DisplayRefreshHz());
    return pacer;
}

}  // namespace

void PrepareFlips() {}

void FlipDisplay(SDL_Surface* screen)
{
    SDL_Flip(screen);
    FramePacer::Clock::time_point now = FramePacer::Clock::now();
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(Pacer().NextFrameAt(now) - now);
    if (wait.count() > 0)
        SDL_Delay(static_cast<Uint32>(wait.count()));
}
