// Shared set-up of the tests: surfaces, the manual audio clock, a show driven
// to chosen music times.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/bass.h"
#include "show/show.h"

// A software surface of the display's 32-bit format (no alpha), 800 x 600 by default.
SDL_Surface* MakeDisplaySurface(int w = 800, int h = 600);
// A 32-bit surface with the given masks, every pixel set to `pixel`.
SDL_Surface* MakeSurface32(int w, int h, Uint32 r, Uint32 g, Uint32 b, Uint32 a, Uint32 pixel = 0);

Uint32 PixelAt(SDL_Surface* surface, int x, int y);
void SetPixel(SDL_Surface* surface, int x, int y, Uint32 value);

// The audio library on the manual clock for the lifetime of the object: no
// device; the position is what the test sets.
class ManualAudio {
public:
    ManualAudio();
    ~ManualAudio();
    void SetTime(double seconds);
};

// SDL video (dummy driver) initialised for the lifetime of the object.
class SdlVideo {
public:
    SdlVideo();
    ~SdlVideo();
};

// Captures what the program writes to standard error while alive.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    std::string Text();  // what was written so far

private:
    int savedFd_;
    std::string path_;
};
