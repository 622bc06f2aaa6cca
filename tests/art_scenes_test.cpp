// Geometry of the art that the program's own drawing depends on: the piano
// outline over the keys it fills, the wave band that must paint the rows the
// scene leaves unfilled, and the colour-keyed surround of the credits frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "media/resources.h"
#include "support/test_support.h"

namespace {

struct Rgba {
    int r, g, b, a;
};

// Colour and alpha of a pixel of a 24- or 32-bit surface.
Rgba RgbaAt(SDL_Surface* image, int x, int y)
{
    const Uint8* p = static_cast<const Uint8*>(image->pixels) + y * image->pitch + x * image->format->BytesPerPixel;
    Uint32 value = 0;
    std::memcpy(&value, p, image->format->BytesPerPixel);
    Uint8 r, g, b, a;
    SDL_GetRGBA(value, image->format, &r, &g, &b, &a);
    return {r, g, b, a};
}

bool IsPureRed(const Rgba& c) { return c.r == 255 && c.g == 0 && c.b == 0; }

class SceneArt : public ::testing::Test {
protected:
    SdlVideo video;
};

// Piano: white keys 41 px wide from image x 0, key area image y 3..202; black
// keys 22 x 124 from y 3 at (boundary after key k) - 8.
constexpr int kKeyWidth = 41;         // pixels
constexpr int kWhiteKeys = 14;
constexpr int kKeyTop = 3;            // image row of the keys' top edge
constexpr int kKeyBottom = 202;       // image row of the keys' last row
constexpr int kBlackKeyW = 22, kBlackKeyH = 124;  // pixels
constexpr int kBlackAfter[] = {0, 1, 3, 4, 5, 7, 8, 10, 11, 12};

TEST_F(SceneArt, PianoIsTransparentDownTheMiddleOfEveryWhiteKey)
{
    SDL_Surface* piano = LoadPngResource("IDR_PIANO");
    ASSERT_NE(piano, nullptr);
    for (int key = 0; key < kWhiteKeys; ++key) {
        const int x = key * kKeyWidth + kKeyWidth / 2;
        for (int y = kKeyTop; y < kKeyBottom - 2; ++y)
            ASSERT_EQ(RgbaAt(piano, x, y).a, 0) << "white key " << key << " is covered at image (" << x << ", " << y << ")";
    }
    SDL_FreeSurface(piano);
}

TEST_F(SceneArt, PianoDrawsTheKeyBordersOnTheKeyBoundaries)
{
    SDL_Surface* piano = LoadPngResource("IDR_PIANO");
    ASSERT_NE(piano, nullptr);
    for (int i = 0; i <= kWhiteKeys; ++i) {
        const int x = std::min(i * kKeyWidth, piano->w - 1);
        EXPECT_EQ(RgbaAt(piano, x, 170).a, 255) << "no border at x = " << x;
        EXPECT_EQ(RgbaAt(piano, x + (i == kWhiteKeys ? -4 : 4), 170).a, 0) << "border beside x = " << x << " too wide";
    }
    SDL_FreeSurface(piano);
}

TEST_F(SceneArt, PianoBlackKeysAreOpaqueDarkRectanglesWithNothingAroundThem)
{
    SDL_Surface* piano = LoadPngResource("IDR_PIANO");
    ASSERT_NE(piano, nullptr);
    for (int after : kBlackAfter) {
        const int left = (after + 1) * kKeyWidth - 8, top = kKeyTop;
        for (int y = top; y < top + kBlackKeyH; ++y)
            for (int x = left; x < left + kBlackKeyW; ++x) {
                Rgba c = RgbaAt(piano, x, y);
                ASSERT_EQ(c.a, 255) << "black key after " << after << " at (" << x << ", " << y << ")";
                ASSERT_TRUE(c.r < 128 && c.g < 128 && c.b < 128) << "black key after " << after << " light at (" << x
                                                                  << ", " << y << ")";
            }
        // Just outside, white key interior: left, right, and below away from the border line.
        EXPECT_EQ(RgbaAt(piano, left - 1, 60).a, 0) << "after " << after;
        EXPECT_EQ(RgbaAt(piano, left + kBlackKeyW, 60).a, 0) << "after " << after;
        EXPECT_EQ(RgbaAt(piano, left + 2, top + kBlackKeyH).a, 0) << "after " << after;
        EXPECT_EQ(RgbaAt(piano, left + kBlackKeyW - 3, top + kBlackKeyH).a, 0) << "after " << after;
    }
    SDL_FreeSurface(piano);
}

TEST_F(SceneArt, PianoBlackKeyBetweenKeysTenAndElevenIsWhereTheProgramLightsIt)
{
    // The program fills (468, 203, 22, 124) on screen with the outline at (25, 200).
    SDL_Surface* piano = LoadPngResource("IDR_PIANO");
    ASSERT_NE(piano, nullptr);
    EXPECT_EQ(RgbaAt(piano, 443, 3).a, 255);
    EXPECT_EQ(RgbaAt(piano, 464, 126).a, 255);
    EXPECT_EQ(RgbaAt(piano, 442, 60).a, 0);
    EXPECT_EQ(RgbaAt(piano, 465, 60).a, 0);
    EXPECT_EQ(RgbaAt(piano, 446, 127).a, 0);
    SDL_FreeSurface(piano);
}

// Waves: the crest takes the top rows; every row below is opaque across the
// full width and the lowest row is the sea colour the scene fills below them.
constexpr int kCrestRows = 44;

TEST_F(SceneArt, WavesAreOpaqueBelowTheCrestAndEndInTheSeaColour)
{
    SDL_Surface* waves = LoadPngResource("IDR_FLOD");
    ASSERT_NE(waves, nullptr);
    for (int y = kCrestRows; y < waves->h; ++y)
        for (int x = 0; x < waves->w; ++x)
            ASSERT_EQ(RgbaAt(waves, x, y).a, 255) << "see-through water at (" << x << ", " << y << ")";
    for (int x = 0; x < waves->w; ++x) {
        Rgba c = RgbaAt(waves, x, waves->h - 1);
        ASSERT_TRUE(c.r == 114 && c.g == 159 && c.b == 207)
            << "bottom row at x = " << x << " is (" << c.r << ", " << c.g << ", " << c.b << ")";
    }
    int clearAboveCrest = 0;
    for (int x = 0; x < waves->w; ++x)
        clearAboveCrest += RgbaAt(waves, x, 0).a == 0;
    EXPECT_GT(clearAboveCrest, waves->w / 2) << "the top row should be mostly sky between the crests";
    SDL_FreeSurface(waves);
}

// Credits animation: each frame is a rounded picture on pure red, which the
// scene keys out. The corners must be red; inside, red would punch holes, and
// a nearly red fringe would show as a pink seam around the picture.
constexpr int kCornerInset = 48;  // pixels from a side where the rounding has ended
constexpr int kEdgeInset = 10;    // pixels from a side where the picture has begun

class CreditsFrameTest : public ::testing::TestWithParam<int> {
protected:
    SdlVideo video;
};

std::string CreditsFrameEntry(int frame)
{
    return "IDR_GLIMMO" + std::to_string(frame);
}

TEST_P(CreditsFrameTest, RoundedPictureOnPureRed)
{
    const std::string entry = CreditsFrameEntry(GetParam());
    const char* name = entry.c_str();
    SDL_Surface* frame = LoadBmpResource(name);
    ASSERT_NE(frame, nullptr) << name;
    const int w = frame->w, h = frame->h;

    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {4, 4}, {w - 5, h - 5}})
        EXPECT_TRUE(IsPureRed(RgbaAt(frame, x, y))) << name << " corner (" << x << ", " << y << ")";
    EXPECT_FALSE(IsPureRed(RgbaAt(frame, w / 2, h / 2))) << name;

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba c = RgbaAt(frame, x, y);
            const bool insideCross = (x >= kCornerInset && x < w - kCornerInset && y >= kEdgeInset && y < h - kEdgeInset) ||
                                     (y >= kCornerInset && y < h - kCornerInset && x >= kEdgeInset && x < w - kEdgeInset);
            if (insideCross) {
                ASSERT_FALSE(IsPureRed(c)) << name << " has a hole at (" << x << ", " << y << ")";
            }
            const bool nearlyRed = c.r > 190 && c.g < 50 && c.b < 50;
            ASSERT_TRUE(IsPureRed(c) || !nearlyRed)
                << name << " reddish fringe (" << c.r << ", " << c.g << ", " << c.b << ") at (" << x << ", " << y << ")";
        }
    SDL_FreeSurface(frame);
}

INSTANTIATE_TEST_SUITE_P(AllFrames, CreditsFrameTest, ::testing::Range(1, 22),
                         [](const ::testing::TestParamInfo<int>& info) { return CreditsFrameEntry(info.param); });

}  // namespace
