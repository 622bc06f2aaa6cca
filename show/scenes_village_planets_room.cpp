// Scenes 2 to 4: the still village with its train, the solar system turning
// with the music time, and the room the big cheese slides into.
#include <algorithm>
#include <cmath>

#include "media/resources.h"
#include "show/drawing.h"
#include "show/scenes.h"
#include "show/show.h"

namespace {

enum VillageSlot { kFlag, kHouse, kTrain, kSmoke, kSmallSmoke };
enum SolarSystemSlot { kEarth, kMars, kMoon, kSun };
enum RoomSlot { kRoom, kBigCheese };

constexpr double kMarsOrbit = 320;      // pixels
constexpr float kMarsSpeed = 0.97f;     // radians per second of music time
constexpr float kMarsPhase = 0.8f;      // radians
constexpr double kEarthOrbit = 200;     // pixels
constexpr double kMoonOrbit = 70;       // pixels
constexpr float kMoonSpeed = 4.52f;     // radians per second of music time

constexpr int kCheeseSlideSpeed = 67;   // pixels per second of scene time
constexpr int kCheeseStopX = 400;       // pixels
constexpr int kCheeseY = 300;           // pixels

// Top-left corner that centres the image's size on a point circling the display's
// centre at the given radius and angle (radians), before truncation.
double OrbitX(const SDL_Surface* body, double radius, double angle)
{
    return std::sin(angle) * radius + (kScreenWidth / 2 - body->w / 2);
}

double OrbitY(const SDL_Surface* body, double radius, double angle)
{
    return std::cos(angle) * radius + (kScreenHeight / 2 - body->h / 2);
}

}  // namespace

void LoadVillageScene(Show& show)
{
    show.sprites[kFlag] = LoadPngResource("IDR_FLAGGA");
    show.sprites[kHouse] = LoadPngResource("IDR_HUS");
    show.sprites[kTrain] = LoadPngResource("IDR_TAG");
    show.sprites[kSmoke] = LoadPngResource("IDR_ROK");
    show.sprites[kSmallSmoke] = LoadPngResource("IDR_ROKSMALL");
}

void DrawVillageScene(Show& show, SDL_Surface* screen, double, double)
{
    FillScreen(screen, SKY_BLUE);
    DrawImage(screen, show.sprites[kTrain], 114, 105);
    DrawImage(screen, show.sprites[kSmallSmoke], 219, 19);
    DrawImage(screen, show.sprites[kSmoke], 250, -20);
    DrawImage(screen, show.sprites[kHouse], 300, 208);
    DrawImage(screen, show.sprites[kFlag], 590, 278);
}

void LoadSolarSystemScene(Show& show)
{
    show.background = LoadPngResource("IDR_RYMDEN");
    show.sprites[kEarth] = LoadPngResource("IDR_JORDEN");
    show.sprites[kMars] = LoadPngResource("IDR_MARS");
    show.sprites[kMoon] = LoadPngResource("IDR_MOON");
    show.sprites[kSun] = LoadPngResource("IDR_SOLEN");
}

// Every body's place is a function of the music time alone.
void DrawSolarSystemScene(Show& show, SDL_Surface* screen, double T, double)
{
    DrawImage(screen, show.background, 0, 0);
    DrawCentred(screen, show.sprites[kSun]);
    if (SDL_Surface* mars = show.sprites[kMars]) {
        const double angle = kMarsSpeed * T - kMarsPhase;
        DrawImage(screen, mars, OrbitX(mars, kMarsOrbit, angle), OrbitY(mars, kMarsOrbit, angle));
    }
    SDL_Surface* earth = show.sprites[kEarth];
    if (earth == nullptr)
        return;  // the moon circles the earth's position, which needs the earth's size
    const double earthX = OrbitX(earth, kEarthOrbit, T);
    const double earthY = OrbitY(earth, kEarthOrbit, T);
    DrawImage(screen, earth, earthX, earthY);
    if (SDL_Surface* moon = show.sprites[kMoon]) {
        const double angle = kMoonSpeed * T;
        const int halfWidth = moon->w / 2;  // on both axes
        DrawImage(screen, moon, kMoonOrbit * std::sin(angle) + halfWidth + earthX,
                  kMoonOrbit * std::cos(angle) + halfWidth + earthY);
    }
}

void LoadRoomScene(Show& show)
{
    show.sprites[kRoom] = LoadPngResource("IDR_INGET");
    show.sprites[kBigCheese] = LoadPngResource("IDR_STOROST");
}

void DrawRoomScene(Show& show, SDL_Surface* screen, double, double t)
{
    DrawImage(screen, show.sprites[kRoom], 0, 0);
    const int x = std::max(static_cast<int>(kScreenWidth - kCheeseSlideSpeed * t), kCheeseStopX);
    DrawImage(screen, show.sprites[kBigCheese], x, kCheeseY);
}
