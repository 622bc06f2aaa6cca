/*
 * Turns real positions into SDL blits, fills rectangles and steps the shake offsets. Image drawing
 * ends in DrawImage, which truncates the position; a faded image goes through its canvas first.
 * The shake indices live in Show, so they carry over from call to call.
 */
#include "show/drawing.h"

#include "media/fade.h"
#include "show/show.h"

namespace {

// Jitter of the shake generator, pixels.
constexpr int ShakeOffsets[10] = {4, 1, -4, -1, -2, 3, 1, -3, 1, -2};
constexpr int kShakeCount = 10;

}  // namespace

Sint16 ToCoordinate(double position)
{
    // Through int first, so a position outside 16 bits but within int still converts from double
    // with a defined result; -20.7 becomes -20.
    return static_cast<Sint16>(static_cast<int>(position));
}

void DrawImage(SDL_Surface* screen, SDL_Surface* image, double x, double y)
{
    if (image == nullptr)
        return;
    SDL_Rect where = {ToCoordinate(x), ToCoordinate(y), 0, 0};
    SDL_BlitSurface(image, nullptr, screen, &where);
}

void DrawCentred(SDL_Surface* screen, SDL_Surface* image)
{
    if (image == nullptr)
        return;
    DrawImage(screen, image, kScreenWidth / 2 - image->w / 2, kScreenHeight / 2 - image->h / 2);
}

void DrawFaded(SDL_Surface* screen, SDL_Surface* canvas, SDL_Surface* image, double factor, double x, double y)
{
    if (canvas == nullptr || image == nullptr)
        return;
    FadeCopy(canvas, image, factor);
    DrawImage(screen, canvas, x, y);
}

void Fill(SDL_Surface* screen, int x, int y, int w, int h, Colour colour)
{
    SDL_Rect area = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w), static_cast<Uint16>(h)};
    SDL_FillRect(screen, &area, SDL_MapRGB(screen->format, colour.r, colour.g, colour.b));
}

void FillScreen(SDL_Surface* screen, Colour colour)
{
    Fill(screen, 0, 0, kScreenWidth, kScreenHeight, colour);
}

ShakeOffset Show::ShakeStep()
{
    // The indices run through the table in opposite directions and wrap: from 9 and 0 they become
    // 0 and 9, giving {4, -2}.
    shakeForward = (shakeForward + 1) % kShakeCount;
    shakeBackward = shakeBackward - 1 < 0 ? kShakeCount - 1 : shakeBackward - 1;
    return {ShakeOffsets[shakeForward], ShakeOffsets[shakeBackward]};
}
