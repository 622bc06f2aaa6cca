// The capture tool's PNG writer: every pixel's colour as RGB, and a path that
// cannot be written reported.
// Needs Linux: the capture tool is Linux's (fork, memfd, prctl, O_TMPFILE, /proc/self/fd).
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <string>

#include "programs/capture/png_writer.h"
#include "support/capture_runs.h"
#include "support/test_support.h"

namespace {

TEST(CapturePng, WritesEveryPixelsColour)
{
    SDL_Surface* screen = MakeDisplaySurface(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            SetPixel(screen, x, y, SDL_MapRGB(screen->format, x * 40, y * 60, 255 - x * y * 7));
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WritePng(screen, dir / "p.png", error)) << error;
    SDL_Surface* read = IMG_Load((dir / "p.png").c_str());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->w, 7);
    ASSERT_EQ(read->h, 5);
    EXPECT_EQ(read->format->BytesPerPixel, 3) << "RGB without alpha";
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            Uint8* p = static_cast<Uint8*>(read->pixels) + y * read->pitch + x * 3;
            Uint32 value = p[0] | p[1] << 8 | p[2] << 16;
            Uint8 r, g, b;
            SDL_GetRGB(value, read->format, &r, &g, &b);
            EXPECT_EQ(Rgb({r, g, b}), Rgb({x * 40, y * 60, 255 - x * y * 7})) << "at " << x << ", " << y;
        }
    }
    SDL_FreeSurface(read);
    SDL_FreeSurface(screen);
}

TEST(CapturePng, ReportsAPathThatCannotBeWritten)
{
    SDL_Surface* screen = MakeDisplaySurface(4, 4);
    std::string error;
    EXPECT_FALSE(WritePng(screen, "/nonexistent-folder/x.png", error));
    EXPECT_FALSE(error.empty());
    SDL_FreeSurface(screen);
}

}  // namespace
