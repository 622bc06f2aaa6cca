// The rules every scene draws by: 800 x 600 display, x to the right and y
// downward; real positions truncated toward zero and used as signed 16-bit
// coordinates; an empty image slot draws nothing.
#pragma once

#include <SDL.h>

#include "media/display_format.h"
#include "show/timeline.h"

struct Colour {
    Uint8 r, g, b;
};

constexpr Colour WHITE = {255, 255, 255};
constexpr Colour SKY_BLUE = {0, 103, 203};
constexpr Colour WATER_BLUE = {114, 159, 207};
constexpr Colour KEY_LIT = {211, 215, 207};
constexpr Colour BLACK = {0, 0, 0};

// A real position -> the pixel coordinate it is drawn at (truncation toward zero).
Sint16 ToCoordinate(double position);

// Blits the whole image with its top-left corner at (x, y), clipped to the
// display; nothing when image is null.
void DrawImage(SDL_Surface* screen, SDL_Surface* image, double x, double y);
// Draws the image centred on the display.
void DrawCentred(SDL_Surface* screen, SDL_Surface* image);
// Copies image into canvas with its alpha scaled by factor, then draws the
// canvas at (x, y); nothing when either is null.
void DrawFaded(SDL_Surface* screen, SDL_Surface* canvas, SDL_Surface* image, double factor, double x, double y);
// Fills the rectangle (clipped) with the colour.
void Fill(SDL_Surface* screen, int x, int y, int w, int h, Colour colour);
void FillScreen(SDL_Surface* screen, Colour colour);

// True while a <= t < b. The bounds are single-precision constants compared
// with the double-precision clock.
inline bool InWindow(double t, float a, float b)
{
    return a <= t && t < b;
}
inline bool InWindow(double t, TimeWindow window)
{
    return InWindow(t, window.start, window.end);
}
