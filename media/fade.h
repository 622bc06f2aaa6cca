// Canvases and the alpha-scaled copy behind every fade and music-driven pulse:
// a scene keeps a canvas beside an image, copies the image into it with the
// alpha scaled, and draws the canvas instead of the image.
#pragma once

#include <SDL.h>

// A blank 32-bit RGBA software surface of the image's size (red in the low
// byte, alpha in the high byte); null when `image` is null or on failure.
// Its contents are undefined until the first FadeCopy.
SDL_Surface* MakeCanvas(const SDL_Surface* image);

// Copies every pixel of `src` into the same place of `dst`, colour unchanged,
// alpha multiplied by `factor` clamped to [0, 1] and truncated. Both must be
// 32-bit; otherwise, or when either is null, nothing happens. Where `dst` is
// smaller than `src` only the overlap is written.
void FadeCopy(SDL_Surface* dst, SDL_Surface* src, double factor);

