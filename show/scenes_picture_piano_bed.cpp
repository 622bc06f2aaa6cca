// Scenes 9 to 11: the full-screen picture; the piano whose keys light one
// after another with the melody; the bed with the sleep letters.
#include <iterator>

#include "media/resources.h"
#include "show/drawing.h"
#include "show/scenes.h"
#include "show/show.h"
#include "show/timeline.h"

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
