// The reference of the live show's processor time: the same display, opened
// the same way with the same flip pacing (the frame's own flip, frame/flip.h),
// filled with one colour and flipped until a quit event (SIGTERM or the window
// closed) arrives or Escape goes down; it is also the reference of how fast
// Escape ends a program. Built on Windows too, where the flips pace themselves.
#include <SDL.h>

#include "frame/flip.h"

namespace {

constexpr int kWidth = 800, kHeight = 600, kDepth = 32;  // pixels, bits per pixel
constexpr const char* kCaption = "vornak-flip-loop";
constexpr Uint8 kRed = 0, kGreen = 103, kBlue = 203;

}  // namespace

int main(int, char**)
{
    PrepareFlips();
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return 1;
    SDL_Surface* screen = SDL_SetVideoMode(kWidth, kHeight, kDepth, SDL_HWSURFACE | SDL_DOUBLEBUF | SDL_FULLSCREEN);
    if (screen == nullptr)
        return 1;
    SDL_WM_SetCaption(kCaption, nullptr);
    bool running = true;
    while (running) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE))
                running = false;
        }
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, kRed, kGreen, kBlue));
        FlipDisplay(screen);
    }
    SDL_Quit();
    return 0;
}
