// Scenes 12 and 13: the credits pages, the first with a 25-frames-per-second
// animation in its window. The end (scene 14) loads and draws nothing, so the
// display keeps the second page.
#include "media/resources.h"
#include "show/drawing.h"
#include "show/scenes.h"
#include "show/show.h"

namespace {

constexpr int kAnimationFrameCount = 21;
constexpr int kAnimationX = 385, kAnimationY = 16;  // pixels
constexpr Uint8 kKeyRed = 255, kKeyGreen = 0, kKeyBlue = 0;  // the frames' transparent colour

// Loads GLIMMO1.. into the frame entries in order. A frame that fails to
// load leaves its entry empty, which ends the list.
void LoadAnimationFrames(Show& show)
{
    char name[] = "IDR_GLIMMO00";
    for (int i = 0; i < kAnimationFrameCount; ++i) {
        SDL_snprintf(name + 10, 3, "%d", i + 1);
        SDL_Surface* frame = LoadBmpResource(name);
        if (frame == nullptr)
            return;
        SDL_SetColorKey(frame, SDL_SRCCOLORKEY, SDL_MapRGB(frame->format, kKeyRed, kKeyGreen, kKeyBlue));
        show.frames[i] = frame;
    }
}

}  // namespace

void LoadCreditsScene(Show& show)
{
    show.background = LoadBmpResource("IDR_CREDITS1");
    LoadAnimationFrames(show);
}

void DrawCreditsScene(Show& show, SDL_Surface* screen, double, double)
{
    DrawImage(screen, show.background, 0, 0);
    if (show.frameIndex >= 0 && show.frameIndex < Show::kFrameSlots)
        DrawImage(screen, show.frames[show.frameIndex], kAnimationX, kAnimationY);
}

void LoadSecondCreditsScene(Show& show)
{
    show.background = LoadBmpResource("IDR_CREDITS2");
}

void DrawSecondCreditsScene(Show& show, SDL_Surface* screen, double, double)
{
    DrawImage(screen, show.background, 0, 0);
}
