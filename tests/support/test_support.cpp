#include "support/test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

SDL_Surface* MakeDisplaySurface(int w, int h)
{
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
}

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

StderrCapture::StderrCapture()
{
    char name[] = "/tmp/vornak-stderr-XXXXXX";
    int fd = mkstemp(name);
    path_ = name;
    std::fflush(stderr);
    savedFd_ = dup(2);
    dup2(fd, 2);
    close(fd);
}

StderrCapture::~StderrCapture()
{
    std::fflush(stderr);
    dup2(savedFd_, 2);
    close(savedFd_);
    unlink(path_.c_str());
}

std::string StderrCapture::Text()
{
    std::fflush(stderr);
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
