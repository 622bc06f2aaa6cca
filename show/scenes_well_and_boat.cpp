// Scenes 6 and 7: the well with the donkey drifting left, and the boat crossing
// from right to left behind two layers of waves that sway against each other.
#include <cmath>

#include "media/fade.h"
#include "media/resources.h"
#include "show/drawing.h"
#include "show/scenes.h"
#include "show/show.h"

namespace {

enum WellSlot { kWell, kDonkey };
enum BoatSlot { kWaves, kBoat, kTranslucentWaves };

constexpr int kWellX = 450, kWellY = 100;            // pixels
constexpr int kDonkeyReach = 500;                    // pixels: x = (reach - width) * drift
constexpr int kDonkeyY = 100;                        // pixels
constexpr double kDonkeyDriftRate = 0.09671179741227764;  // per second of scene time: 1 / 10.34

constexpr int kSkyRows = 400;                        // rows 0..399 are sky
constexpr int kWaterTop = 500;                       // rows 500.. are water; 400..499 get no fill
constexpr int kWaterFillHeight = 200;                // pixels, clipped to the display
constexpr double kBoatCrossRate = 0.09354537317616471;  // per second of scene time: 1 / 10.69
constexpr double kBoatBob = 20;                      // pixels
constexpr double kBoatBobSpeed = 10;                 // radians per crossing
constexpr double kBoatY = 160;                       // pixels
constexpr float kTranslucentAlpha = 0.8f;            // the translucent layer keeps 80 % of the alpha
constexpr double kTranslucentSpeed = 0.5;            // radians per second of scene time
constexpr double kWavesSpeed = 0.4;                  // radians per second of scene time
constexpr double kWavesSwayX = 50, kWavesSwayY = 10; // pixels: the ellipse's half-axes
constexpr double kWavesCentreX = -60, kWavesCentreY = 310;  // pixels

}  // namespace

void LoadWellScene(Show& show)
{
    show.sprites[kWell] = LoadPngResource("IDR_BRUNN");
    show.sprites[kDonkey] = LoadPngResource("IDR_ASNA");
}

void DrawWellScene(Show& show, SDL_Surface* screen, double, double t)
{
    FillScreen(screen, SKY_BLUE);
    DrawImage(screen, show.sprites[kWell], kWellX, kWellY);
    if (SDL_Surface* donkey = show.sprites[kDonkey])
        DrawImage(screen, donkey, (kDonkeyReach - donkey->w) * (t * kDonkeyDriftRate), kDonkeyY);
}

// The translucent layer is faded once here and never refreshed.
void LoadBoatScene(Show& show)
{
    show.sprites[kWaves] = LoadPngResource("IDR_FLOD");
    show.sprites[kBoat] = LoadPngResource("IDR_BAT");
    show.sprites[kTranslucentWaves] = MakeCanvas(show.sprites[kWaves]);
    if (show.sprites[kTranslucentWaves] != nullptr)
        FadeCopy(show.sprites[kTranslucentWaves], show.sprites[kWaves], kTranslucentAlpha);
}

void DrawBoatScene(Show& show, SDL_Surface* screen, double, double t)
{
    Fill(screen, 0, 0, kScreenWidth, kSkyRows, SKY_BLUE);
    Fill(screen, 0, kWaterTop, kScreenWidth, kWaterFillHeight, WATER_BLUE);

    const double crossed = t * kBoatCrossRate;  // 0 at the right edge, 1 at the left
    DrawImage(screen, show.sprites[kBoat], kScreenWidth - kScreenWidth * crossed,
              kBoatBob * std::sin(kBoatBobSpeed * crossed) + kBoatY);

    const double a = t * kTranslucentSpeed;
    DrawImage(screen, show.sprites[kTranslucentWaves], kWavesSwayX * std::sin(a) + kWavesCentreX,
              kWavesSwayY * std::cos(a) + kWavesCentreY);
    const double b = t * kWavesSpeed;
    DrawImage(screen, show.sprites[kWaves], kWavesSwayX * std::cos(b) + kWavesCentreX,
              kWavesSwayY * std::sin(b) + kWavesCentreY);
}
