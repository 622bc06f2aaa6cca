// Blending a 32-bit image with per-pixel alpha, red in the low byte (the PNGs
// as decoded, the fade canvases), onto the display's 32-bit format: every
// channel becomes d + ((s - d) * a >> 8), and a fully opaque pixel is copied
// exactly. That is SDL2's arithmetic, which the Linux build draws with; the
// Windows build's SDL 1.2 is patched to match it (stock 1.2 rounds up: one
// level more on most blended channels). Checked for every (s, d, a).
#include <gtest/gtest.h>

#include <string>

#include "media/display_format.h"
#include "support/test_support.h"

namespace {

constexpr int kLevels = 256;

// SDL2's result for one channel.
int Blended(int s, int d, int a)
{
    if (a == 255)
        return s;
    return d + ((s - d) * a >> 8);  // arithmetic shift: rounds towards minus infinity
}

// Each channel of a pixel gets a different level from the same index, so
// that one pixel's three channels cover three different (s, d) pairs and no
// two channels carry the same value (the red and blue ones are blended side
// by side in one register).
int RedOf(int i) { return i; }
int GreenOf(int i) { return 255 - i; }
int BlueOf(int i) { return (i + 85) & 255; }

TEST(Blend, RedLowRgbaOntoTheDisplayIsSdl2ArithmeticForEverySourceDestinationAndAlpha)
{
    SdlVideo video;
    // Column s, row a: the source level s with alpha a.
    SDL_Surface* source = MakeTestImage(kLevels, kLevels, 0, 0, 0);
    for (int a = 0; a < kLevels; ++a)
        for (int s = 0; s < kLevels; ++s)
            SetPixel(source, s, a, SDL_MapRGBA(source->format, RedOf(s), GreenOf(s), BlueOf(s), a));
    SDL_Surface* screen = MakeDisplaySurface(kLevels, kLevels);
    ASSERT_NE(source->flags & SDL_SRCALPHA, 0u) << "blended per pixel";

    long wrong = 0;
    std::string first;
    for (int d = 0; d < kLevels; ++d) {
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, RedOf(d), GreenOf(d), BlueOf(d)));
        ASSERT_EQ(SDL_BlitSurface(source, nullptr, screen, nullptr), 0);
        for (int a = 0; a < kLevels; ++a) {
            for (int s = 0; s < kLevels; ++s) {
                Rgb got = ColourAt(screen, s, a);
                Rgb want{Blended(RedOf(s), RedOf(d), a), Blended(GreenOf(s), GreenOf(d), a),
                         Blended(BlueOf(s), BlueOf(d), a)};
                if (got == want)
                    continue;
                if (wrong++ == 0)
                    first = "s " + std::to_string(s) + ", d " + std::to_string(d) + ", a " + std::to_string(a);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels off SDL2's arithmetic; the first at " << first;
    SDL_FreeSurface(screen);
    SDL_FreeSurface(source);
}

}  // namespace
