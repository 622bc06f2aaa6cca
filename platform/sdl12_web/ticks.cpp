/*
 * Counts milliseconds from the program's static initialisation, dropping any fraction.
 */
#include <SDL.h>

#include <emscripten.h>

namespace {
const double startMs = emscripten_get_now();
}

Uint32 SDL_GetTicks()
{
    return static_cast<Uint32>(emscripten_get_now() - startMs);
}
