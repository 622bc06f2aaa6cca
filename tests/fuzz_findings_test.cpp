// What fuzzing found, kept: each case is an input that once broke the program.
// The sanitized build (make test-sanitize) is where most of them would show.
#include <gtest/gtest.h>

#include "media/fade.h"
#include "support/test_support.h"

namespace {

constexpr Uint32 kR = 0x000000FF, kG = 0x0000FF00, kB = 0x00FF0000, kA = 0xFF000000;

// A surface with no columns or no rows has no pixel buffer: FadeCopy once
// walked its rows through a null pointer and copied into it.
TEST(FuzzFindings, FadeCopyWithAnEmptySurfaceOnEitherSideDoesNothing)
{
    SdlVideo video;
    struct Sizes {
        int dstW, dstH, srcW, srcH;
    };
    const Sizes cases[] = {{0, 5, 4, 5}, {4, 0, 4, 5}, {4, 5, 0, 5}, {4, 5, 4, 0}, {0, 0, 0, 0}};
    for (const Sizes& c : cases) {
        SDL_Surface* dst = MakeSurface32(c.dstW, c.dstH, kR, kG, kB, kA, 0x11223344);
        SDL_Surface* src = MakeSurface32(c.srcW, c.srcH, kR, kG, kB, kA, 0xFF00FF00);
        ASSERT_NE(dst, nullptr);
        ASSERT_NE(src, nullptr);
        for (double factor : {0.0, 0.5, 1.0})
            FadeCopy(dst, src, factor);
        for (int y = 0; y < dst->h; ++y)
            for (int x = 0; x < dst->w; ++x)
                EXPECT_EQ(PixelAt(dst, x, y), 0x11223344u) << x << "," << y;
        SDL_FreeSurface(dst);
        SDL_FreeSurface(src);
    }
}

}  // namespace
