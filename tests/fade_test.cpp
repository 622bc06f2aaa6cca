// The fade copy against its plain per-pixel definition (SDL's own mapping
// calls), over pixel formats, factors and sizes; and what bad input gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <cstring>
#include <random>
#include <vector>

#include "media/fade.h"
#include "support/test_support.h"

namespace {

// The definition: every pixel split and rebuilt through SDL's mapping calls.
void ReferenceFadeCopy(SDL_Surface* dst, SDL_Surface* src, double factor)
{
    // Out-of-range factors act as the nearest end, so -1 fades like 0 and 2 like 1. The cast to
    // Uint8 below depends on it, as it is only defined while a * factor stays within 0 to 255.
    factor = std::clamp(factor, 0.0, 1.0);
    for (int y = 0; y < src->h; ++y) {
        for (int x = 0; x < src->w; ++x) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(PixelAt(src, x, y), src->format, &r, &g, &b, &a);
            // The cast truncates and does not round: alpha 255 at factor 0.5 is 127.5 and becomes
            // 127. Only alpha is scaled; colour goes through the two formats' mapping alone.
            SetPixel(dst, x, y, SDL_MapRGBA(dst->format, r, g, b, static_cast<Uint8>(a * factor)));
        }
    }
}

// Channel masks of a 32-bit pixel. A zero alpha mask means the format has no alpha, and SDL then
// reads its pixels as opaque (255).
struct Masks {
    const char* name;
    Uint32 r, g, b, a;
};

// The boundary-factor test at the end picks its two layouts by index 0 and 1, so the order of the
// first two rows matters.
const Masks kFormats[] = {
    {"RGBA", 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
    {"BGRA", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
    {"ARGB", 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF},
    {"XRGB", 0x00FF0000, 0x0000FF00, 0x000000FF, 0x00000000},
    {"RGB10A2", 0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000},
};

// The standard fixes the output of mt19937, so a seed printed by a failing test gives the same
// pixels again. Whole 32-bit values are stored, which puts noise in the unused byte of XRGB too.
// The caller frees the surface.
SDL_Surface* RandomImage(const Masks& m, int w, int h, unsigned seed)
{
    SDL_Surface* s = MakeSurface32(w, h, m.r, m.g, m.b, m.a);
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixel(s, x, y, random());
    return s;
}

// Compares w * 4 bytes of each row, stepping by each surface's own pitch, so padding at the row
// ends is left out. Bytes outside the format's masks do count.
bool SameRect(SDL_Surface* a, SDL_Surface* b, int w, int h)
{
    for (int y = 0; y < h; ++y)
        if (std::memcmp(static_cast<Uint8*>(a->pixels) + y * a->pitch, static_cast<Uint8*>(b->pixels) + y * b->pitch,
                        static_cast<size_t>(w) * 4) != 0)
            return false;
    return true;
}

TEST(FadeCopy, MatchesThePerPixelDefinitionOverFormatsFactorsAndSizes)
{
    const double factors[] = {-1, 0, 0.2, 0.5, 0.8, 0.999, 1, 2};
    const int sizes[][2] = {{1, 1}, {7, 3}, {64, 33}};
    for (const Masks& from : kFormats) {
        for (const Masks& to : kFormats) {
            for (auto [w, h] : sizes) {
                const unsigned seed = static_cast<unsigned>(w * 131 + h);
                SDL_Surface* src = RandomImage(from, w, h, seed);
                for (double factor : factors) {
                    // The two targets start with different fills, so a pixel that FadeCopy leaves
                    // unwritten cannot match the reference by chance.
                    SDL_Surface* expected = MakeSurface32(w, h, to.r, to.g, to.b, to.a, 0x5A5A5A5A);
                    SDL_Surface* actual = MakeSurface32(w, h, to.r, to.g, to.b, to.a, 0xA5A5A5A5);
                    ReferenceFadeCopy(expected, src, factor);
                    FadeCopy(actual, src, factor);
                    EXPECT_TRUE(SameRect(expected, actual, w, h))
                        << from.name << " -> " << to.name << " " << w << "x" << h << " factor " << factor
                        << ", pixels from seed " << seed;
                    SDL_FreeSurface(expected);
                    SDL_FreeSurface(actual);
                }
                SDL_FreeSurface(src);
            }
        }
    }
}

TEST(FadeCopy, ScalesAlphaOnlyAndKeepsColour)
{
    struct Case {
        double factor;
        int alpha;
    };
    // Expected alphas are 255 * factor truncated, with the factor held to 0..1: 0.8 gives 204, -3
    // gives 0 and 7 gives 255.
    const Case cases[] = {{0, 0}, {0.5, 127}, {0.8, 204}, {1, 255}, {-3, 0}, {7, 255}};
    SDL_Surface* src = MakeTestImage(2, 2, 10, 20, 30, 255);
    for (const Case& c : cases) {
        SDL_Surface* canvas = MakeCanvas(src);
        FadeCopy(canvas, src, c.factor);
        Uint8 r, g, b, a;
        SDL_GetRGBA(PixelAt(canvas, 1, 1), canvas->format, &r, &g, &b, &a);
        EXPECT_EQ(a, c.alpha) << "factor " << c.factor;
        EXPECT_EQ(r, 10);
        EXPECT_EQ(g, 20);
        EXPECT_EQ(b, 30);
        SDL_FreeSurface(canvas);
    }
    SDL_FreeSurface(src);
}

// The reference cannot serve here: std::clamp passes NaN through, and casting NaN to Uint8 is
// undefined. The expected alpha of 0 is therefore stated outright.
TEST(FadeCopy, NotANumberFactorFadesToNothing)
{
    SDL_Surface* src = MakeTestImage(2, 2, 1, 2, 3, 255);
    SDL_Surface* canvas = MakeCanvas(src);
    FadeCopy(canvas, src, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(PixelAt(canvas, 0, 0) >> 24, 0u);
    SDL_FreeSurface(canvas);
    SDL_FreeSurface(src);
}

TEST(FadeCopy, MissingSurfacesAndNon32BitSourcesDoNothing)
{
    SDL_Surface* src = MakeTestImage(4, 4, 1, 2, 3, 200);
    // All four channels are 9, so an untouched pixel reads 0x09090909 whatever the channel order.
    SDL_Surface* dst = MakeTestImage(4, 4, 9, 9, 9, 9);
    SDL_Surface* rgb24 = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 4, 24, 0xFF, 0xFF00, 0xFF0000, 0);
    FadeCopy(nullptr, src, 1);
    FadeCopy(dst, nullptr, 1);
    FadeCopy(dst, rgb24, 1);
    // With a 24-bit destination the test asks only that the call returns; the loop below looks at
    // dst alone.
    FadeCopy(rgb24, src, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(PixelAt(dst, x, y), 0x09090909u);
    EXPECT_EQ(MakeCanvas(nullptr), nullptr);
    SDL_FreeSurface(rgb24);
    SDL_FreeSurface(dst);
    SDL_FreeSurface(src);
}

TEST(FadeCopy, SmallerDestinationGetsOnlyTheOverlap)
{
    SDL_Surface* src = MakeTestImage(16, 16, 1, 2, 3, 255);
    // A 5x3 destination inside a larger block, so a write past its edges shows.
    SDL_Surface* block = MakeTestImage(8, 8, 7, 7, 7, 7);
    // The destination borrows the block's pixels and pitch, so columns from 5 and rows from 3 act
    // as guard pixels. SDL does not free borrowed pixels, so the block has to outlive dst and is
    // freed after it.
    SDL_Surface* dst = SDL_CreateRGBSurfaceFrom(block->pixels, 5, 3, 32, block->pitch, 0xFF, 0xFF00, 0xFF0000,
                                                0xFF000000);
    FadeCopy(dst, src, 1);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            bool inside = x < 5 && y < 3;
            EXPECT_EQ(PixelAt(block, x, y), inside ? 0xFF030201u : 0x07070707u) << x << "," << y;
        }
    }
    SDL_FreeSurface(dst);
    SDL_FreeSurface(block);
    SDL_FreeSurface(src);
}

TEST(MakeCanvas, IsA32BitRgbaSurfaceOfTheImagesSize)
{
    // The image has red in the high colour byte, opposite to the canvas, so a canvas that merely
    // copied the image's masks would fail.
    SDL_Surface* image = MakeSurface32(13, 7, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    SDL_Surface* canvas = MakeCanvas(image);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->w, 13);
    EXPECT_EQ(canvas->h, 7);
    EXPECT_EQ(canvas->format->BitsPerPixel, 32);
    EXPECT_EQ(canvas->format->Rmask, 0x000000FFu);
    EXPECT_EQ(canvas->format->Gmask, 0x0000FF00u);
    EXPECT_EQ(canvas->format->Bmask, 0x00FF0000u);
    EXPECT_EQ(canvas->format->Amask, 0xFF000000u);
    SDL_FreeSurface(canvas);
    SDL_FreeSurface(image);
}

}  // namespace

namespace {

// Factors on which a * factor lands on, or a hair below, a whole number for
// some alpha a: where a shortcut for the truncation would be off by one.
std::vector<double> BoundaryFactors()
{
    // For a = 8 and n = 5 the factor is 0.625: 8 * 0.625 is exactly 5, while the next double below
    // gives just under 5 and truncates to 4. Stepping towards 0 and 1 keeps the factors within
    // that range.
    std::vector<double> factors;
    for (int a = 1; a < 256; a += 7) {
        for (int n = 0; n <= a; n += 5) {
            double f = static_cast<double>(n) / a;
            factors.push_back(f);
            factors.push_back(std::nextafter(f, 0.0));
            factors.push_back(std::nextafter(f, 1.0));
        }
    }
    for (int i = 0; i <= 1000; ++i)
        factors.push_back(i / 1000.0);
    return factors;
}

}  // namespace

TEST(FadeCopy, EveryAlphaMatchesTheDefinitionAtBoundaryFactors)
{
    // Every alpha with varied colour, 263 pixels wide so that groups of eight,
    // of four and single pixels are all copied, in the loaders' and the
    // display's layouts.
    const Masks layouts[] = {kFormats[0], kFormats[1]};
    // 263 is 32 groups of eight, one of four and three single pixels. Row 0 alone runs through
    // alphas 0 to 255 before wrapping. The colour arguments wrap to a byte as well: 255 - x is -1
    // at x = 256 and is passed as 255.
    constexpr int kWidth = 263, kHeight = 2;
    for (const Masks& m : layouts) {
        SDL_Surface* src = MakeSurface32(kWidth, kHeight, m.r, m.g, m.b, m.a);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                SetPixel(src, x, y, SDL_MapRGBA(src->format, x * 3 + y, 255 - x, x ^ 0x5A, (x + y * 97) % 256));
        // Both surfaces are reused for every factor. The reference rewrites each pixel, so one
        // that FadeCopy skipped would keep an earlier factor's alpha and show as a mismatch once
        // the two differ.
        SDL_Surface* expected = MakeSurface32(kWidth, kHeight, m.r, m.g, m.b, m.a);
        SDL_Surface* actual = MakeSurface32(kWidth, kHeight, m.r, m.g, m.b, m.a);
        int mismatches = 0;
        for (double factor : BoundaryFactors()) {
            ReferenceFadeCopy(expected, src, factor);
            FadeCopy(actual, src, factor);
            // The count goes up only on a mismatch, and continues past the five that are reported,
            // so the final check gives the full number without flooding the log.
            if (!SameRect(expected, actual, kWidth, kHeight) && ++mismatches <= 5)
                ADD_FAILURE() << m.name << " factor " << factor;
        }
        EXPECT_EQ(mismatches, 0) << m.name;
        SDL_FreeSurface(actual);
        SDL_FreeSurface(expected);
        SDL_FreeSurface(src);
    }
}
