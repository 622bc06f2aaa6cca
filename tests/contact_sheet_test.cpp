// The contact sheet: the middle of every scene, a label font whose glyphs keep
// clear of each other, and each screen shrunk by averaging blocks into its cell.
// Needs Linux: the capture tool is Linux's (fork, memfd, prctl, O_TMPFILE, /proc/self/fd).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/capture/sheet.h"
#include "show/schedule.h"
#include "support/test_support.h"

namespace {

TEST(ContactSheet, TakesTheMiddleOfEveryScene)
{
    std::vector<double> times = SheetTimes();
    ASSERT_EQ(times.size(), static_cast<size_t>(kSceneCount));
    const int last = kSceneCount - 1;
    EXPECT_EQ(times[0], 15.5);
    EXPECT_EQ(times[5], 103.0);
    EXPECT_DOUBLE_EQ(times[last], 260.675) << "the last scene, from 258 s to the track's end";
    for (int scene = 1; scene < kSceneCount; ++scene) {
        EXPECT_GT(times[scene], SceneEndSeconds(scene - 1));
        EXPECT_LT(times[scene], SceneEndSeconds(scene));
    }
    EXPECT_EQ(SheetLabel(5, 103.0), "scene 5 103.0 s");
    EXPECT_EQ(SheetLabel(14, 260.5), "scene 14 260.5 s");
}

// The columns of `surface` with any white in them, as runs of neighbours: a
// glyph's run count, and the lit pixels it has.
struct Ink {
    int runs = 0;
    int pixels = 0;
};

Ink InkOf(SDL_Surface* surface)
{
    const Uint32 white = SDL_MapRGB(surface->format, 255, 255, 255);
    Ink ink;
    bool lastInked = false;
    SDL_LockSurface(surface);
    for (int x = 0; x < surface->w; ++x) {
        bool inked = false;
        for (int y = 0; y < surface->h; ++y) {
            const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
            if (reinterpret_cast<const Uint32*>(row)[x] == white) {
                inked = true;
                ++ink.pixels;
            }
        }
        if (inked && !lastInked)
            ++ink.runs;
        lastInked = inked;
    }
    SDL_UnlockSurface(surface);
    return ink;
}

Ink LabelInk(const std::string& text, int scale)
{
    SDL_Surface* s = MakeDisplaySurface(40, 20);
    SDL_FillRect(s, nullptr, 0);
    DrawLabel(s, 1, 1, text, 0xFFFFFF, scale);
    const Ink ink = InkOf(s);
    SDL_FreeSurface(s);
    return ink;
}

// Every character of a label has a glyph, seven dots high, that keeps clear of
// its neighbour: the same character twice is two glyphs with a gap between
// them, all of each one's pixels there.
TEST(ContactSheet, EveryLabelCharacterHasAGlyphClearOfTheNext)
{
    const int scale = 2;
    for (char c : std::string("0123456789.:-abcdefghijklmnopqrstuvwxyz")) {
        SDL_Surface* s = MakeDisplaySurface(20, 20);
        SDL_FillRect(s, nullptr, 0);
        DrawLabel(s, 1, 1, std::string(1, c), 0xFFFFFF, scale);
        SDL_Rect box = FindColour(s, {255, 255, 255});
        SDL_FreeSurface(s);
        EXPECT_GT(box.w, 0) << "no glyph for '" << c << "'";
        EXPECT_GE(box.x, 1);
        EXPECT_LE(box.y + box.h, 1 + 7 * scale) << "'" << c << "'";
        const Ink one = LabelInk(std::string(1, c), scale);
        const Ink two = LabelInk(std::string(2, c), scale);
        EXPECT_EQ(two.pixels, 2 * one.pixels) << "'" << c << "' overlaps the next glyph";
        EXPECT_EQ(two.runs, 2 * one.runs) << "'" << c << "' touches the next glyph";
    }
}

TEST(ContactSheet, ShrinksEachScreenByAveragingBlocks)
{
    SDL_Surface* screen = MakeDisplaySurface(800, 600);
    // Black and white in alternate pixels on the left half, solid red on the right.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            SetPixel(screen, x, y, x >= 400 ? 0xFF0000 : ((x + y) % 2 ? 0xFFFFFF : 0));
    ContactSheet sheet(15, 800, 600);
    sheet.Place(6, screen, "");
    // Cell 6: second row, second column of five; 200 x 150 each with 8 pixel margins.
    int left = 8 + (200 + 8);
    int top = 8 + (150 + 4 + 14 + 8);
    EXPECT_EQ(ColourAt(sheet.surface(), left, top), Rgb({128, 128, 128}));
    EXPECT_EQ(ColourAt(sheet.surface(), left + 99, top + 149), Rgb({128, 128, 128}));
    EXPECT_EQ(ColourAt(sheet.surface(), left + 100, top), Rgb({255, 0, 0}));
    EXPECT_EQ(ColourAt(sheet.surface(), left + 199, top + 149), Rgb({255, 0, 0}));
    EXPECT_NE(ColourAt(sheet.surface(), left + 200, top), Rgb({255, 0, 0})) << "the cell ends at 200 pixels";
    EXPECT_EQ(sheet.surface()->w, 8 + 5 * 208);
    EXPECT_EQ(sheet.surface()->h, 8 + 3 * (150 + 4 + 14 + 8));
    SDL_FreeSurface(screen);
}

}  // namespace
