// Scene 8: a cymbal and three drums on the sky colour, each jolting while the
// scene time is inside one of its hits. The shake generator steps once every
// frame, so all instruments hit in the same frame share the same offsets.
#include <iterator>

#include "media/resources.h"
#include "show/drawing.h"
#include "show/scenes.h"
#include "show/show.h"

namespace {

enum DrumsSlot { kCymbal, kSmallDrum, kMiddleDrum, kLargeDrum };

// A hit, [start, end) in seconds of scene time; each lasts 0.15 s.
struct Hit {
    float start;
    float end;
};

constexpr Hit CymbalHits[] = {
    {0.00f, 0.15f}, {1.29f, 1.44f}, {2.26f, 2.41f}, {2.59f, 2.74f}, {3.88f, 4.03f}, {4.85f, 5.00f},
    {5.17f, 5.32f}, {6.46f, 6.61f}, {7.43f, 7.58f}, {7.76f, 7.91f}, {8.89f, 9.04f}, {9.21f, 9.36f},
};
constexpr Hit SmallDrumHits[] = {
    {9.37f, 9.52f},
};
// The first four hits fall on the track's beats; the last four continue that grid.
constexpr Hit MiddleDrumHits[] = {
    {0.65f, 0.80f}, {1.94f, 2.09f}, {3.23f, 3.38f}, {4.52f, 4.67f}, {5.01f, 5.16f},
    {5.82f, 5.97f}, {7.11f, 7.26f}, {8.40f, 8.55f}, {9.70f, 9.85f},
};
constexpr Hit LargeDrumHits[] = {
    {0.00f, 0.15f}, {0.32f, 0.47f}, {1.29f, 1.44f}, {1.78f, 1.93f}, {2.59f, 2.74f}, {2.91f, 3.06f},
    {3.88f, 4.03f}, {4.36f, 4.51f}, {5.17f, 5.32f}, {5.49f, 5.64f}, {6.46f, 6.61f}, {6.95f, 7.10f},
    {7.76f, 7.91f}, {8.08f, 8.23f}, {9.05f, 9.20f}, {9.37f, 9.52f}, {9.70f, 9.85f},
};

struct Instrument {
    DrumsSlot slot;
    int homeX, homeY;  // pixels
    const Hit* hits;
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
        if (InWindow(t, instrument.hits[i].start, instrument.hits[i].end))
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
