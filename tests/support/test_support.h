// Shared set-up of the tests: surfaces, the manual audio clock, a show driven
// to chosen music times.
#pragma once

#include <SDL.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/audio/bass.h"
#include "platform/audio/manual_clock.h"
#include "media/display_format.h"
#include "programs/offline_show.h"
#include "support/stderr_capture.h"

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

// The show on the offline driver, at music times of the test's choosing.
// Frame() runs one pass of the frame's loop at a music time.
class ShowRig {
public:
    // Sets the music time to T (seconds), then Update(elapsedMs, keys) and,
    // when it returns true, Draw(screen). Returns Update's result.
    bool Frame(double T, Uint32 elapsedMs = 16);
    // Steps frames at music time T until the show has reached the scene that
    // plays then (one scene change per frame, as on the schedule).
    void JumpTo(double T);
    // Replaces the image in a slot by a test image (the show takes ownership).
    static void Replace(SDL_Surface*& slot, SDL_Surface* image);

    SdlVideo video;
    OfflineShow offline;
    Show& show = offline.show;
    SDL_Surface* screen = offline.screen();
    Uint8 keys[SDLK_LAST] = {};  // held keys, handed to Update
};

// A 32-bit RGBA test image (red low byte, alpha high byte) filled with one colour and alpha.
SDL_Surface* MakeTestImage(int w, int h, Uint8 r, Uint8 g, Uint8 b, Uint8 a = 255);
// The display surface's colour at (x, y).
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
Rgb ColourAt(SDL_Surface* screen, int x, int y);
std::ostream& operator<<(std::ostream& out, const Rgb& c);
// The bounding box of the screen pixels of exactly this colour; w = 0 when none.
SDL_Rect FindColour(SDL_Surface* screen, Rgb colour);
// The same within the rectangle (x, y, w, h) of the screen.
SDL_Rect FindColourIn(SDL_Surface* screen, Rgb colour, int x, int y, int w, int h);
// The bounding box of the screen pixels of any other colour; w = 0 when none.
SDL_Rect FindOtherThan(SDL_Surface* screen, Rgb background);
