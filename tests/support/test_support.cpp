/*
 * Gives the tests surfaces with known pixels, an audio clock and a show they can set to any music
 * time, and ways to read the drawn result back. A rig frame updates the offline show at the given
 * time and draws it, after which the colour searches scan the screen. Those searches share one
 * bounding-box scan, which reads pixels as 32-bit values, so the surfaces passed in must have four
 * bytes per pixel.
 */
#include "support/test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Every test runs headless on SDL's dummy drivers unless its environment says
// otherwise. Set here rather than by ctest, which cannot hand a discovered test
// more than one variable.
const bool headlessDrivers = [] {
    // The final 0 keeps a value that is already set, so a run can still choose a real driver.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

}  // namespace

SDL_Surface* MakeSurface32(int w, int h, Uint32 r, Uint32 g, Uint32 b, Uint32 a, Uint32 pixel)
{
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, r, g, b, a);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixel(s, x, y, pixel);
    return s;
}

Uint32 PixelAt(SDL_Surface* surface, int x, int y)
{
    // The pitch counts bytes and can exceed w * 4, so the offset is added to a byte pointer before
    // the cast. Nothing checks x and y: they must lie inside the surface.
    return *reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * 4);
}

void SetPixel(SDL_Surface* surface, int x, int y, Uint32 value)
{
    *reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * 4) = value;
}

ManualAudio::ManualAudio()
{
    AudioUseManualClock(true);
    BASS_Init(1, 44100, 0, nullptr, nullptr);
    BASS_Start();
    AudioSetManualPosition(0);
}

ManualAudio::~ManualAudio()
{
    BASS_Free();
    AudioUseManualClock(false);
    AudioUseTrackLevel();
}

void ManualAudio::SetTime(double seconds)
{
    AudioSetManualPosition(seconds);
}

SdlVideo::SdlVideo()
{
    SDL_Init(SDL_INIT_VIDEO);
}

SdlVideo::~SdlVideo()
{
    SDL_Quit();
}

bool ShowRig::Frame(double T, Uint32 elapsedMs)
{
    if (!offline.UpdateAt(T, elapsedMs, keys))
        return false;
    offline.Draw();
    return true;
}

void ShowRig::JumpTo(double T)
{
    // An end time equal to T counts as passed. With ends at 4, 9 and 15 and T = 9, two scene
    // changes lead from scene 0 to scene 2. The count bounds the loop should the show stop
    // advancing.
    for (int i = 0; i < kSceneCount && T >= show.SceneEndTimes[show.scene]; ++i)
        Frame(T);
    // Runs even when no scene change was needed, so the scene reached gets a frame at T.
    Frame(T);
}

void ShowRig::Replace(SDL_Surface*& slot, SDL_Surface* image)
{
    // The old image is freed first, so `image` must not be the one already in the slot.
    SDL_FreeSurface(slot);
    slot = image;
}

SDL_Surface* MakeTestImage(int w, int h, Uint8 r, Uint8 g, Uint8 b, Uint8 a)
{
    // For example, (1, 2, 3, 255) becomes 0xFF030201. Alpha is widened to unsigned because 255 <<
    // 24 does not fit a signed int.
    return MakeSurface32(w, h, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000,
                         r | (g << 8) | (b << 16) | (static_cast<Uint32>(a) << 24));
}

Rgb ColourAt(SDL_Surface* screen, int x, int y)
{
    Uint8 r, g, b;
    SDL_GetRGB(PixelAt(screen, x, y), screen->format, &r, &g, &b);
    return {r, g, b};
}

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

namespace {

// Bounding box of the pixels of `area` whose colour is (or, with equal false,
// is not) `colour`.
SDL_Rect BoundingBox(SDL_Surface* screen, Rgb colour, bool equal, SDL_Rect area)
{
    const int x0 = std::max<int>(area.x, 0), y0 = std::max<int>(area.y, 0);
    const int x1 = std::min(area.x + area.w, screen->w), y1 = std::min(area.y + area.h, screen->h);
    // The edges start inverted, so the first match sets all four; right stays -1 when nothing
    // matches.
    int left = x1, top = y1, right = -1, bottom = -1;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if ((ColourAt(screen, x, y) == colour) == equal) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return {0, 0, 0, 0};
    // Both edges are inclusive, hence the + 1: columns 3 to 5 give a width of 3.
    return {static_cast<Sint16>(left), static_cast<Sint16>(top), static_cast<Uint16>(right - left + 1),
            static_cast<Uint16>(bottom - top + 1)};
}

SDL_Rect WholeScreen(SDL_Surface* screen)
{
    return {0, 0, static_cast<Uint16>(screen->w), static_cast<Uint16>(screen->h)};
}

}  // namespace

SDL_Rect FindColour(SDL_Surface* screen, Rgb colour)
{
    return BoundingBox(screen, colour, true, WholeScreen(screen));
}

SDL_Rect FindColourIn(SDL_Surface* screen, Rgb colour, int x, int y, int w, int h)
{
    return BoundingBox(screen, colour, true,
                       {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w), static_cast<Uint16>(h)});
}

SDL_Rect FindOtherThan(SDL_Surface* screen, Rgb background)
{
    return BoundingBox(screen, background, false, WholeScreen(screen));
}
