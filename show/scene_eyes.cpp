// Scene 5: the face with its big eyes looks down; a small cheese fades in on
// the left, away again and back on the right; one mouse leaps out to the
// right, later one to the left; the pupils swing across while the cheese is
// away. Every fade, leap and swing lasts 1.29 s of scene time.
#include <cmath>

#include "media/fade.h"
#include "media/resources.h"
#include "show/drawing.h"
#include "show/scenes.h"
#include "show/show.h"
#include "show/timeline.h"

namespace {

enum EyesSlot { kCheese, kMouseLeapingLeft, kPupils, kFace, kCheeseCanvas, kMouseLeapingRight };

constexpr double k = 0.7751938213730989;  // 1 / 1.29 s: turns a span of 1.29 s into 0..1

// Pixels.
constexpr int kCheeseLeftX = 10;
constexpr int kCheeseRightX = 580;
constexpr int kCheeseY = 410;
constexpr int kFaceX = 180;
constexpr int kFaceY = 0;
constexpr int kPupilsCentreX = 300;
constexpr int kPupilsCentreY = 200;
constexpr double kPupilsRadius = 22;

// Radians.
constexpr float kPupilsLeft = -1.05f;
constexpr float kPupilsRight = 1.05f;
constexpr float kSwingSpan = 2.1f;

void DrawCheese(Show& show, SDL_Surface* screen, double t)
{
    SDL_Surface* cheese = show.sprites[kCheese];
    SDL_Surface* canvas = show.sprites[kCheeseCanvas];
    const int x = t < kCheeseFadesInAgain.start ? kCheeseLeftX : kCheeseRightX;
    if (InWindow(t, kCheeseFadesIn))
        DrawFaded(screen, canvas, cheese, (t - kCheeseFadesIn.start) * k, x, kCheeseY);
    else if (InWindow(t, kCheeseFadesIn.end, kCheeseFadesOut.start))
        DrawImage(screen, cheese, x, kCheeseY);
    else if (InWindow(t, kCheeseFadesOut))
        DrawFaded(screen, canvas, cheese, 1 - (t - kCheeseFadesOut.start) * k, x, kCheeseY);
    else if (InWindow(t, kCheeseFadesInAgain))
        DrawFaded(screen, canvas, cheese, (t - kCheeseFadesInAgainOrigin) * k, x, kCheeseY);
    else if (t >= kCheeseFadesInAgain.end)
        DrawImage(screen, cheese, x, kCheeseY);
}

void DrawLeapingMouse(Show& show, SDL_Surface* screen, double t)
{
    if (InWindow(t, kMouseLeapsRight)) {
        const double m = (t - kMouseLeapsRight.start) * k;
        DrawImage(screen, show.sprites[kMouseLeapingRight], 400 * m + 400, 500 - 300 * m);
    } else if (InWindow(t, kMouseLeapsLeft)) {
        SDL_Surface* mouse = show.sprites[kMouseLeapingLeft];
        if (mouse == nullptr)
            return;
        const double o = (t - kMouseLeapsLeft.start) * k;
        const int w = mouse->w;
        DrawImage(screen, mouse, (400 - w) - (w + 250) * o, 500 - 300 * o);
    }
}

// Radians: the pupils look left, swing right while the cheese is away, then stay.
double PupilsAngle(double t)
{
    if (t < kPupilsSwing.start)
        return kPupilsLeft;
    if (t < kPupilsSwing.end)
        return (t - kPupilsSwing.start) * k * kSwingSpan + kPupilsLeft;
    return kPupilsRight;
}

void DrawPupils(Show& show, SDL_Surface* screen, double t)
{
    const double angle = PupilsAngle(t);
    const int x = kPupilsCentreX + static_cast<int>(kPupilsRadius * std::sin(angle));
    const int y = kPupilsCentreY + static_cast<int>(kPupilsRadius * std::cos(angle));
    DrawImage(screen, show.sprites[kPupils], x, y);
}

}  // namespace

void LoadEyesScene(Show& show)
{
    show.sprites[kCheese] = LoadPngResource("IDR_OSTLITEN");
    show.sprites[kMouseLeapingLeft] = LoadPngResource("IDR_MUSSPRING");
    show.sprites[kPupils] = LoadPngResource("IDR_PUPILL");
    show.sprites[kFace] = LoadPngResource("IDR_OGON");
    show.sprites[kCheeseCanvas] = MakeCanvas(show.sprites[kCheese]);
    show.sprites[kMouseLeapingRight] = LoadPngResource("IDR_MUSSPRINGR");
}

void DrawEyesScene(Show& show, SDL_Surface* screen, double, double t)
{
    FillScreen(screen, SKY_BLUE);
    DrawCheese(show, screen, t);
    DrawLeapingMouse(show, screen, t);
    DrawImage(screen, show.sprites[kFace], kFaceX, kFaceY);
    DrawPupils(show, screen, t);
}
