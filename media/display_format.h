// Images made ready for drawing: each converted once, when its scene loads,
// into the form the display blits fastest, by what its pixels need, so that
// every frame draws exactly the same pixels as the decoded image would.
#pragma once

#include <SDL.h>

constexpr int kScreenWidth = 800;   // pixels
constexpr int kScreenHeight = 600;  // pixels
constexpr int kScreenDepth = 32;    // bits per pixel

// A software surface in the display's 32-bit format without alpha (the
// layout a 32-bit video mode has), w x h pixels; for drawing offline.
SDL_Surface* MakeDisplaySurface(int w = kScreenWidth, int h = kScreenHeight);

// Takes ownership of `image` and returns it, or frees it and returns its
// converted copy:
// - no alpha channel (the RGB logo, the 24-bit pages): the display's 32-bit
//   format, drawn by a plain copy;
// - a colour key (the animation frames): the display's format with the same
//   key colour;
// - an alpha channel that is 255 in every pixel: the display's format without
//   alpha, drawn by a plain copy as blending would have drawn it;
// - any other alpha (anti-aliased edges, a canvas): unchanged, still blended
//   per pixel as decoded, so canvases and the images FadeCopy reads keep their
//   32-bit RGBA format.
// Null stays null; if a conversion fails, the image is returned unchanged.
SDL_Surface* ConvertForDisplay(SDL_Surface* image);

// True when every pixel of a 32-bit surface with an alpha channel has
// alpha 255.
bool IsOpaqueEverywhere(SDL_Surface* image);
