// Scenes 0 and 1: the logo on white with the creature spiralling in, jolting on
// the beats and fading away while the loading caption fades in; then the
// mouse head over the logo, its opacity following the music's loudness.
#include <cmath>

#include "media/fade.h"
#include "media/resources.h"
#include "platform/audio/bass.h"
#include "show/drawing.h"
#include "show/scenes.h"
#include "show/show.h"
#include "show/timeline.h"

namespace {

enum OpeningSlot { kCreature, kCaption, kCaptionCanvas, kCreatureCanvas, kOpeningLogo };
enum HeadSlot { kHead, kHeadCanvas, kHeadLogo };

constexpr double kSpiralStartRadius = 260;   // pixels
constexpr double kSpiralShrink = 12.572533663596094;  // pixels per second: 260 -> 0 at the spiral's end
constexpr float kSpiralEnd = 20.68f;         // seconds of music time; the caption appears then too
constexpr float kCreatureFadeStart = 26.51f; // seconds of music time
constexpr double kCreatureFadeRate = 0.22123893898668096;  // per second: gone after 4.52 s
constexpr float kCaptionFadeEnd = 29.18f;    // seconds of music time
constexpr double kCaptionFadeRate = 0.11764705882352941;   // per second: in over 8.5 s

constexpr int kFullScale = 32768;            // level of a full-scale peak
constexpr float kLevelWeight = 0.8f;         // share of the head's alpha that follows the level

// Advances the beat state at music time T and returns the creature's jolt:
// the next shake offsets while a beat shakes, none otherwise. At most one beat
// is taken per frame.
ShakeOffset ShakeOnBeat(Show& show, double T)
{
    if (show.beatIndex < kBeatCount && T > BeatTimes[show.beatIndex])
        show.shaking = true;
    if (!show.shaking)
        return {0, 0};
    if (BeatTimes[show.beatIndex] + kBeatShakeSeconds < T) {
        show.beatIndex += 1;
        show.shaking = false;
    }
    return show.ShakeStep();
}

void DrawCreature(Show& show, SDL_Surface* screen, double T)
{
    // The beats move on, and step the shake generator, whether or not there
    // is a creature to draw.
    const ShakeOffset jolt = ShakeOnBeat(show, T);
    SDL_Surface* creature = show.sprites[kCreature];
    if (creature == nullptr)
        return;
    const int restX = kScreenWidth / 2 - creature->w / 2;
    const int restY = kScreenHeight / 2 - creature->h / 2;
    double x = restX;
    double y = restY;
    if (T <= kSpiralEnd) {
        const double radius = kSpiralStartRadius - kSpiralShrink * T;
        x = radius * std::sin(T) + restX;
        y = radius * std::cos(T) + restY;
    }
    x += jolt.dx;
    y += jolt.dy;
    if (T > kCreatureFadeStart) {
        const double fade = 1 - (T - kCreatureFadeStart) * kCreatureFadeRate;
        DrawFaded(screen, show.sprites[kCreatureCanvas], creature, fade, x, y);
    } else {
        DrawImage(screen, creature, x, y);
    }
}

void DrawCaption(Show& show, SDL_Surface* screen, double T)
{
    SDL_Surface* caption = show.sprites[kCaption];
    if (caption == nullptr || T <= kSpiralEnd)
        return;
    const int x = kScreenWidth - caption->w;
    const int y = kScreenHeight - caption->h;
    if (T < kCaptionFadeEnd)
        DrawFaded(screen, show.sprites[kCaptionCanvas], caption, (T - kSpiralEnd) * kCaptionFadeRate, x, y);
    else
        DrawImage(screen, caption, x, y);
}

// The head's fade for a level word: about 0.2 in silence, 1 at full scale.
double HeadFade(DWORD levelWord)
{
    const int level = static_cast<int>(levelWord >> 16);  // right channel's peak
    return (kFullScale - (kFullScale - level) * kLevelWeight) * (1.0 / kFullScale);
}

}  // namespace

void LoadOpeningScene(Show& show)
{
    show.sprites[kCreature] = LoadPngResource("IDR_GUUR");
    show.sprites[kCaption] = LoadPngResource("IDR_LOADING");
    show.sprites[kCaptionCanvas] = MakeCanvas(show.sprites[kCaption]);
    show.sprites[kCreatureCanvas] = MakeCanvas(show.sprites[kCreature]);
    show.sprites[kOpeningLogo] = LoadPngResource("IDR_KRUMLO");
}

void DrawOpeningScene(Show& show, SDL_Surface* screen, double T, double)
{
    FillScreen(screen, WHITE);
    DrawCentred(screen, show.sprites[kOpeningLogo]);
    DrawCreature(show, screen, T);
    DrawCaption(show, screen, T);
}

void LoadHeadScene(Show& show)
{
    show.sprites[kHead] = LoadPngResource("IDR_MUSHUVUD");
    show.sprites[kHeadCanvas] = MakeCanvas(show.sprites[kHead]);
    show.sprites[kHeadLogo] = LoadPngResource("IDR_KRUMLO");
}

void DrawHeadScene(Show& show, SDL_Surface* screen, double, double)
{
    FillScreen(screen, WHITE);
    DrawCentred(screen, show.sprites[kHeadLogo]);
    SDL_Surface* head = show.sprites[kHead];
    if (head == nullptr)
        return;
    const double fade = HeadFade(BASS_ChannelGetLevel(show.stream));
    DrawFaded(screen, show.sprites[kHeadCanvas], head, fade,
              kScreenWidth / 2 - head->w / 2, kScreenHeight / 2 - head->h / 2);
}
