// Scene 8: a cymbal and three drums on the sky colour, each jolting while the
// scene time is inside one of its hits. The shake generator steps once every
// frame, so all instruments hit in the same frame share the same offsets.
#include <iterator>

#include "media/resources.h"
#include "show/drawing.h"
#include "show/scenes.h"
#include "show/show.h"
#include "show/timeline.h"

namespace {

enum DrumsSlot { kCymbal, kSmallDrum, kMiddleDrum, kLargeDrum };

struct Instrument {
    DrumsSlot slot;
    int homeX, homeY;  // pixels
    const TimeWindow* hits;
    int hitCount;
};

// In drawing order.
constexpr Instrument Kit[] = {
    {kCymbal, 500, 40, CymbalHits, static_cast<int>(std::size(CymbalHits))},
    {kSmallDrum, 100, 170, SmallDrumHits, static_cast<int>(std::size(SmallDrumHits))},
    {kMiddleDrum, 400, 150, MiddleDrumHits, static_cast<int>(std::size(MiddleDrumHits))},
    {kLargeDrum, 200, 100, LargeDrumHits, static_cast<int>(std::size(LargeDrumHits))},
};

bool IsHit(const Instrument& instrument, double t)
{
    for (int i = 0; i < instrument.hitCount; ++i) {
        if (InWindow(t, instrument.hits[i]))
            return true;
    }
    return false;
}

}  // namespace

void LoadDrumsScene(Show& show)
{
    show.sprites[kCymbal] = LoadPngResource("IDR_CYMBAL");
    show.sprites[kSmallDrum] = LoadPngResource("IDR_PUKA");
    show.sprites[kMiddleDrum] = LoadPngResource("IDR_MPUKA");
    show.sprites[kLargeDrum] = LoadPngResource("IDR_SPUKA");
}

void DrawDrumsScene(Show& show, SDL_Surface* screen, double, double t)
{
    FillScreen(screen, SKY_BLUE);
    const ShakeOffset offset = show.ShakeStep();
    for (const Instrument& instrument : Kit) {
        int x = instrument.homeX;
        int y = instrument.homeY;
        if (IsHit(instrument, t)) {
            x += offset.dx;
            y += offset.dy;
        }
        DrawImage(screen, show.sprites[instrument.slot], x, y);
    }
}
