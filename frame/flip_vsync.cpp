#include "frame/flip.h"

#include <cstdlib>

// Flips wait for the display only with this setting of the SDL 1.2 layer;
// without it the loop would spin. A value the user set is kept.
void PrepareFlips()
{
    setenv("SDL12COMPAT_SYNC_TO_VBLANK", "1", 0);
}

void FlipDisplay(SDL_Surface* screen)
{
    SDL_Flip(screen);
}
