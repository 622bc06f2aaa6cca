// Scenes 9 to 11: the full-screen picture; the piano whose keys light one
// after another with the melody; the bed with the sleep letters.
#include <iterator>

#include "media/resources.h"
#include "show/drawing.h"
#include "show/scenes.h"
#include "show/show.h"

namespace {

enum PictureSlot { kPicture };
enum PianoSlot { kPianoOutline };
enum BedSlot { kBed, kSleepLetters };

// The keyboard, pixels: fourteen touching white keys and the one black key
// that lights on its own, over the boundary of white keys 10 and 11.
constexpr int kWhiteKeyCount = 14;
constexpr int kKeysX = 25, kKeysY = 203;
constexpr int kWhiteKeyWidth = 41, kWhiteKeyHeight = 200;
constexpr SDL_Rect kLitBlackKey = {468, 203, 22, 124};
constexpr int kOutlineX = 25, kOutlineY = 200;

constexpr int kNoKey = -1;

// A step of the melody: from `start` (seconds of scene time) until the next
// step's start, the white keys `first` and `second` (or kNoKey) are lit, or
// the black key.
struct MelodyStep {
    float start;
    int first;
    int second;
    bool blackKey;
};

constexpr MelodyStep Melody[] = {
    {0.00f, 3, kNoKey, false},  {0.32f, kNoKey, kNoKey, true}, {0.97f, 5, kNoKey, false},
    {2.59f, 7, kNoKey, false},  {3.56f, 13, kNoKey, false},    {4.20f, 7, kNoKey, false},
    {4.52f, 9, kNoKey, false},  {5.82f, 12, kNoKey, false},    {6.46f, 1, kNoKey, false},
    {7.11f, 7, kNoKey, false},  {7.43f, 8, 9, false},          {8.08f, 10, kNoKey, false},
    {8.73f, 9, kNoKey, false},  {9.37f, 5, kNoKey, false},     {9.70f, 7, kNoKey, false},
};

constexpr MelodyStep kSilence = {0, kNoKey, kNoKey, false};

// The step that holds at scene time t: exactly one for every t >= 0, the last
// lasting to the scene's end; before 0 nothing is lit.
MelodyStep MelodyAt(double t)
{
    const MelodyStep* current = &kSilence;
    for (const MelodyStep& step : Melody) {
        if (t >= step.start)
            current = &step;
    }
    return *current;
}

}  // namespace

void LoadPictureScene(Show& show)
{
    show.sprites[kPicture] = LoadPngResource("IDR_MUSMOR");
}

void DrawPictureScene(Show& show, SDL_Surface* screen, double, double)
{
    DrawImage(screen, show.sprites[kPicture], 0, 0);
}

void LoadPianoScene(Show& show)
{
    show.sprites[kPianoOutline] = LoadPngResource("IDR_PIANO");
}

void DrawPianoScene(Show& show, SDL_Surface* screen, double, double t)
{
    FillScreen(screen, SKY_BLUE);
    const MelodyStep lit = MelodyAt(t);
    for (int key = 0; key < kWhiteKeyCount; ++key) {
        const bool isLit = key == lit.first || key == lit.second;
        Fill(screen, kKeysX + kWhiteKeyWidth * key, kKeysY, kWhiteKeyWidth, kWhiteKeyHeight,
             isLit ? KEY_LIT : WHITE);
    }
    DrawImage(screen, show.sprites[kPianoOutline], kOutlineX, kOutlineY);
    if (lit.blackKey)
        Fill(screen, kLitBlackKey.x, kLitBlackKey.y, kLitBlackKey.w, kLitBlackKey.h, BLACK);
}

void LoadBedScene(Show& show)
{
    show.sprites[kBed] = LoadPngResource("IDR_SANG");
    show.sprites[kSleepLetters] = LoadPngResource("IDR_ZZZ");
}

void DrawBedScene(Show& show, SDL_Surface* screen, double, double)
{
    FillScreen(screen, SKY_BLUE);
    DrawImage(screen, show.sprites[kBed], 0, 0);
    DrawImage(screen, show.sprites[kSleepLetters], 400, 0);
}
