#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "platform/win_resources.h"
#include "show/drawing.h"

namespace {

constexpr int kDisplayWidth = 800;   // pixels
constexpr int kDisplayHeight = 600;  // pixels

ResourceEntry served = {"fuzz input", nullptr, 0};

const ResourceEntry* ServeInput(const char*)
{
    return &served;
}

}  // namespace

void StartHeadlessVideo()
{
    static bool started = false;
    if (started)
        return;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Require(SDL_Init(SDL_INIT_VIDEO) == 0, "SDL video on the dummy driver");
    started = true;
}

void ServeAsEveryResource(const uint8_t* data, size_t size)
{
    served.bytes = data;
    served.size = size;
    SetResourceLookupOverride(ServeInput);
}

void Require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

void DrawOnDisplay(SDL_Surface* image)
{
    static SDL_Surface* display = SDL_CreateRGBSurface(SDL_SWSURFACE, kDisplayWidth, kDisplayHeight, 32,
                                                       0x00FF0000, 0x0000FF00, 0x000000FF, 0);
    Require(display != nullptr, "a display-format surface");
    DrawCentred(display, image);
    DrawImage(display, image, kDisplayWidth - 7, -20);  // mostly off the display
}
