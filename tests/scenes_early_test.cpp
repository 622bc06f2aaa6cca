// Scenes 0 to 5 on the manual clock: where each image lands at chosen times,
// how strongly it is faded, and the beat shakes of the opening. The real art is
// swapped for plain test images whose colour and size make a position or an
// alpha easy to read back.
#include <gtest/gtest.h>

#include <cstring>

#include "media/fade.h"
#include "show/drawing.h"
#include "support/test_support.h"

namespace {

constexpr Rgb kWhite = {255, 255, 255};
constexpr Rgb kSky = {0, 103, 203};

struct Point {
    int x, y;
};

// The slots are taken by reference so that Replace changes the show's own pointers, not copies.
// The background goes too, so that no real art is left to be mistaken for a test image.
void EmptyAllSprites(Show& show)
{
    for (SDL_Surface*& slot : show.sprites)
        ShowRig::Replace(slot, nullptr);
    ShowRig::Replace(show.background, nullptr);
}

// Puts a plain opaque image and a canvas of its size into two slots.
void ReplaceWithCanvas(SDL_Surface*& image, SDL_Surface*& canvas, SDL_Surface* replacement)
{
    ShowRig::Replace(image, replacement);
    ShowRig::Replace(canvas, MakeCanvas(replacement));
}

// Compares pitch times height bytes in one go, so both surfaces must have the same size, format
// and pitch.
bool SameScreen(SDL_Surface* a, SDL_Surface* b)
{
    return std::memcmp(a->pixels, b->pixels, static_cast<size_t>(a->pitch) * a->h) == 0;
}

// Scene 0 slots: creature, caption, caption canvas, creature canvas, logo.
constexpr int kCreature = 0, kCaption = 1, kCaptionCanvas = 2, kCreatureCanvas = 3, kLogo = 4;

void UsePlainOpeningImages(ShowRig& rig)
{
    EmptyAllSprites(rig.show);
    ReplaceWithCanvas(rig.show.sprites[kCreature], rig.show.sprites[kCreatureCanvas],
                      MakeTestImage(100, 100, 255, 0, 0));
    ReplaceWithCanvas(rig.show.sprites[kCaption], rig.show.sprites[kCaptionCanvas],
                      MakeTestImage(222, 72, 0, 0, 255));
}

// The 100 x 100 creature is centred on the 800 x 600 screen at (350, 250), where T = 21 and 26
// both find it; T = 0 has it 260 rows lower.
TEST(OpeningScene, CreatureSpiralsInFromBelowTheCentreAndComesToRest)
{
    const struct {
        double T;
        int x, y;
    } cases[] = {{0.0, 350, 510}, {1.0, 558, 383}, {10.0, 276, 137}, {21.0, 350, 250}, {26.0, 350, 250}};
    for (auto c : cases) {
        ShowRig rig;
        UsePlainOpeningImages(rig);
        // FindOtherThan boxes whatever is not white, so the caption has to go or it could widen
        // the creature's box.
        ShowRig::Replace(rig.show.sprites[kCaption], nullptr);
        rig.show.beatIndex = 23;  // past every beat: no shake
        rig.Frame(c.T);
        SDL_Rect box = FindOtherThan(rig.screen, kWhite);
        EXPECT_EQ(box.x, c.x) << "T = " << c.T;
        EXPECT_EQ(box.y, std::min(c.y, 600)) << "T = " << c.T;
        EXPECT_EQ(ColourAt(rig.screen, c.x + 1, std::min(c.y + 1, 599)), (Rgb{255, 0, 0})) << "T = " << c.T;
    }
}

// Each beat shakes the creature from the first frame after the beat through the
// first frame more than 0.15 s after it; a second rig with every beat already
// taken draws the same frames unshaken.
TEST(OpeningScene, EachBeatShakesFromTheFrameAfterItThroughTheFirstFrameAfterItsWindow)
{
    // Kept in float because the window's edge depends on rounding: 0.65f + 0.15f falls just short
    // of 0.8, so the frame at T = 24/30 closes the first window. Frames 20 to 24 are therefore
    // shaken; in exact arithmetic frame 25 would be too.
    const float beats[] = {0.65f, 1.94f, 3.23f, 4.52f, 5.82f, 7.11f, 8.40f, 9.70f, 10.99f, 12.28f, 13.57f, 14.87f,
                           16.16f, 17.45f, 18.75f, 20.04f, 21.33f, 22.62f, 23.92f, 25.21f, 26.50f, 27.80f, 29.09f};
    ShowRig shaken, still;
    UsePlainOpeningImages(shaken);
    UsePlainOpeningImages(still);
    still.show.beatIndex = 23;
    constexpr double kStep = 1.0 / 30;  // seconds of music time per frame
    int beat = 0;
    bool inShake = false;
    int mismatches = 0;
    // Runs past 29.09 + 0.15 so that the last window also closes.
    for (int n = 0; n * kStep < 30.9; ++n) {
        const double T = n * kStep;
        shaken.Frame(T, 33);
        still.Frame(T, 33);
        // The rule, frame by frame.
        bool expectShake = false;
        if (beat < 23 && T > beats[beat])
            inShake = true;
        if (inShake) {
            // Set before the window is tested, so the frame that ends the shake still counts as
            // shaken.
            expectShake = true;
            if (beats[beat] + 0.15f < T) {
                ++beat;
                inShake = false;
            }
        }
        // Both rigs get the same times, so a difference can come from the shake alone and the test
        // needs no formula for the spiral.
        const bool differs = !SameScreen(shaken.screen, still.screen);
        if (differs != expectShake)
            ++mismatches;
        EXPECT_EQ(differs, expectShake) << "frame at T = " << T;
        // Stops at the fourth mismatch, since a slipped beat could otherwise fail on hundreds of
        // frames.
        if (mismatches > 3)
            break;
    }
    EXPECT_EQ(beat, 23);
    EXPECT_EQ(shaken.show.beatIndex, 23);
    EXPECT_FALSE(shaken.show.shaking);
}

// The creature is still spiralling in at 0.66, so its shift is measured against an unshaken rig at
// the same time rather than against a fixed place.
TEST(OpeningScene, FirstShakeMovesTheCreatureByOneAndMinusTwo)
{
    ShowRig shaken, still;
    UsePlainOpeningImages(shaken);
    UsePlainOpeningImages(still);
    still.show.beatIndex = 23;
    shaken.Frame(0.66);
    still.Frame(0.66);
    SDL_Rect moved = FindColour(shaken.screen, {255, 0, 0});
    SDL_Rect home = FindColour(still.screen, {255, 0, 0});
    EXPECT_EQ(moved.x - home.x, 1);
    EXPECT_EQ(moved.y - home.y, -2);
}

TEST(OpeningScene, CaptionAndCreatureFadeAsTheMusicTimeGoesOn)
{
    // Alpha of the red creature is read off its red channel on white's blue (0
    // there), the caption's off its red channel, which falls from 255 to 0.
    const struct {
        double T;
        int creatureAlpha;  // -1: not checked
        int captionAlpha;   // 0: not drawn
    } cases[] = {
        {20.6, 255, 0}, {25.0, 255, 129}, {28.0, 170, 219}, {29.5, -1, 255},
    };
    for (auto c : cases) {
        ShowRig rig;
        UsePlainOpeningImages(rig);
        rig.show.beatIndex = 23;
        rig.Frame(c.T);
        if (c.creatureAlpha >= 0) {
            Rgb creature = ColourAt(rig.screen, 400, 300);
            // Red over white at alpha a leaves green at 255 - a: alpha 170 gives 85, and 255 - 85
            // is 170 again. The margin of 2 absorbs the rounding of the blend.
            EXPECT_NEAR(255 - creature.g, c.creatureAlpha, 2) << "T = " << c.T;
        }
        // The caption covers x 578 to 799 and y 528 to 599, as 800 - 222 = 578 and 600 - 72 = 528;
        // this is its middle.
        Rgb caption = ColourAt(rig.screen, 689, 564);
        EXPECT_NEAR(255 - caption.r, c.captionAlpha, 2) << "T = " << c.T;
        if (c.captionAlpha > 0) {
            SDL_Rect box = FindOtherThan(rig.screen, kWhite);
            EXPECT_EQ(box.x + box.w, 800) << "the caption sits in the bottom-right corner";
            EXPECT_EQ(box.y + box.h, 600);
            EXPECT_EQ(ColourAt(rig.screen, 577, 560), kWhite);
            EXPECT_EQ(ColourAt(rig.screen, 600, 527), kWhite);
        }
    }
}

TEST(HeadScene, HeadOpacityFollowsTheRightChannelsPeakLevel)
{
    // A level packs two 16-bit peaks, the right channel in the high word. 0x8000 there is full
    // scale, so 0xFFFF is nearly twice that.
    const struct {
        DWORD level;
        int alpha;
    } cases[] = {
        {0x00000000, 50},        // silence: a fifth of its alpha, 0.8 being single precision
        {0x0000FFFF, 50},        // the left channel's peak does not count
        {0x80000000, 255},       // full scale
        {0xFFFF0000, 255},       // above full scale, clamped by the fade
    };
    for (auto c : cases) {
        ShowRig rig;
        rig.JumpTo(35);
        ASSERT_EQ(rig.show.scene, 1);
        // Comes after the jump because slot numbers mean different images in each scene, and a
        // scene fills its own slots when it starts.
        EmptyAllSprites(rig.show);
        ReplaceWithCanvas(rig.show.sprites[0], rig.show.sprites[1], MakeTestImage(438, 388, 0, 0, 0));
        AudioSetManualLevel(c.level);
        rig.Frame(35);
        EXPECT_NEAR(255 - ColourAt(rig.screen, 400, 300).r, c.alpha, 2) << std::hex << c.level;
        SDL_Rect box = FindOtherThan(rig.screen, kWhite);
        // The head is centred: (800 - 438) / 2 = 181 and (600 - 388) / 2 = 106.
        EXPECT_EQ(box.x, 181);
        EXPECT_EQ(box.y, 106);
    }
}

// Each image has its own colour, and FindColour boxes the visible pixels of one colour. House and
// train overlap at x 300 to 329, y 208 to 270, yet neither loses a whole edge, so both boxes stay
// full.
TEST(VillageScene, ImagesStandInTheirPlacesTheSmokeClippedAtTheTop)
{
    ShowRig rig;
    rig.JumpTo(45);
    ASSERT_EQ(rig.show.scene, 2);
    // Slots: flag, house, train, smoke, small smoke.
    const struct {
        int slot;
        int w, h;
        Rgb colour;
        SDL_Rect onScreen;
    } cases[] = {
        {0, 130, 201, {255, 0, 0}, {590, 278, 130, 201}},
        {1, 227, 291, {0, 255, 0}, {300, 208, 227, 291}},
        {2, 216, 166, {255, 0, 255}, {114, 105, 216, 166}},
        {3, 135, 135, {255, 255, 0}, {250, 0, 135, 115}},    // its first 20 rows off the display
        {4, 53, 53, {0, 255, 255}, {219, 19, 31, 53}},  // its right part under the smoke
    };
    for (auto c : cases)
        ShowRig::Replace(rig.show.sprites[c.slot], MakeTestImage(c.w, c.h, c.colour.r, c.colour.g, c.colour.b));
    rig.Frame(45);
    for (auto c : cases) {
        SDL_Rect box = FindColour(rig.screen, c.colour);
        EXPECT_EQ(box.x, c.onScreen.x) << "slot " << c.slot;
        EXPECT_EQ(box.y, c.onScreen.y) << "slot " << c.slot;
        EXPECT_EQ(box.w, c.onScreen.w) << "slot " << c.slot;
        EXPECT_EQ(box.h, c.onScreen.h) << "slot " << c.slot;
    }
    EXPECT_EQ(ColourAt(rig.screen, 10, 590), kSky);
}

// Slots: earth, Mars, moon, sun.
void UsePlainBodies(ShowRig& rig)
{
    EmptyAllSprites(rig.show);
    // A black page takes the place of the real one, whose pixels might match a body's colour and
    // stretch its box.
    ShowRig::Replace(rig.show.background, MakeTestImage(800, 600, 0, 0, 0));
    ShowRig::Replace(rig.show.sprites[0], MakeTestImage(68, 68, 0, 0, 255));
    ShowRig::Replace(rig.show.sprites[1], MakeTestImage(89, 89, 255, 0, 0));
    ShowRig::Replace(rig.show.sprites[2], MakeTestImage(24, 24, 255, 255, 255));
    ShowRig::Replace(rig.show.sprites[3], MakeTestImage(310, 310, 255, 255, 0));
}

// T = 66 is tried twice, from the scheduled start and after an early skip, and must give the same
// places: the orbits run on music time, not on time since the scene began. Centre to centre, the
// numbers put the earth about 200 pixels from the sun, the moon 80 from the earth and Mars 320
// from the sun.
TEST(SolarSystemScene, BodiesStandWhereTheMusicTimePutsThemHoweverTheSceneWasReached)
{
    const struct {
        double T;
        bool skipped;
        Point earth, mars, moon;
    } cases[] = {
        {66.0, false, {360, 66}, {477, 552}, {381, 8}},
        {66.0, true, {360, 66}, {477, 552}, {381, 8}},
        {70.5, false, {562, 302}, {36, 269}, {506, 300}},
    };
    for (auto c : cases) {
        ShowRig rig;
        if (c.skipped) {
            rig.JumpTo(45);
            rig.keys[SDLK_SPACE] = 1;
            rig.Frame(50);  // scene 3 from music time 50 on
            // Released so that the measured frame is not a skip as well.
            rig.keys[SDLK_SPACE] = 0;
        } else {
            rig.JumpTo(c.T);
        }
        ASSERT_EQ(rig.show.scene, 3);
        UsePlainBodies(rig);
        rig.Frame(c.T);
        EXPECT_EQ(FindColour(rig.screen, {0, 0, 255}).x, c.earth.x) << c.T;
        EXPECT_EQ(FindColour(rig.screen, {0, 0, 255}).y, c.earth.y) << c.T;
        EXPECT_EQ(FindColour(rig.screen, {255, 0, 0}).x, c.mars.x) << c.T;
        EXPECT_EQ(FindColour(rig.screen, {255, 0, 0}).y, c.mars.y) << c.T;
        EXPECT_EQ(FindColour(rig.screen, {255, 255, 255}).x, c.moon.x) << c.T;
        EXPECT_EQ(FindColour(rig.screen, {255, 255, 255}).y, c.moon.y) << c.T;
        SDL_Rect sun = FindColour(rig.screen, {255, 255, 0});
        EXPECT_EQ(sun.x, 245);
        EXPECT_EQ(sun.y, 145);
    }
}

// The expected x is 800 - 67 t, with t counted from 72: t = 5 gives 465, while t = 6 would give
// 398 and is held at 400. At t = -2 the formula gives 934, off the display.
TEST(RoomScene, CheeseSlidesInFromTheRightAndStopsAt400)
{
    const struct {
        double skipAt;  // music time Space is held to start the scene; 0: on time
        double T;
        int x;          // -1: nothing of the cheese shows
    } cases[] = {
        {0, 72.0, -1}, {0, 73.0, 733}, {0, 75.0, 599}, {0, 77.0, 465}, {0, 78.0, 400}, {0, 81.9, 400},
        {65, 70.0, -1},  // t = -2 after an early skip: beyond the right edge
    };
    for (auto c : cases) {
        ShowRig rig;
        if (c.skipAt > 0) {
            rig.JumpTo(c.skipAt);
            rig.keys[SDLK_SPACE] = 1;
            rig.Frame(c.skipAt);
            rig.keys[SDLK_SPACE] = 0;
        } else {
            rig.JumpTo(c.T);
        }
        ASSERT_EQ(rig.show.scene, 4);
        EmptyAllSprites(rig.show);
        ShowRig::Replace(rig.show.sprites[1], MakeTestImage(383, 317, 255, 0, 0));
        rig.Frame(c.T);
        SDL_Rect box = FindColour(rig.screen, {255, 0, 0});
        if (c.x < 0) {
            EXPECT_EQ(box.w, 0) << "T = " << c.T;
        } else {
            EXPECT_EQ(box.x, c.x) << "T = " << c.T;
            EXPECT_EQ(box.y, 300) << "T = " << c.T;
            EXPECT_EQ(box.h, 300) << "its lowest 17 rows are off the display";
        }
    }
}

// Scene 5 slots: cheese, mouse leaping left, pupils, face, cheese canvas, mouse leaping right.
struct EyesRow {
    double t;
    SDL_Rect cheese;  // w = 0: none
    int cheeseAlpha;
    // These are the visible parts: a mouse 338 wide at x = 604 shows 800 - 604 = 196 columns, and
    // one at y = 497 shows 103 rows.
    SDL_Rect mouseRight, mouseLeft;
    Point pupils;
};

TEST(EyesScene, CheeseMiceAndPupilsFollowTheirWindows)
{
    // The rows at 11.62 and 11.6301 sit on either side of a window's end: the mouse still shows 4
    // columns in the first and is gone in the second.
    const EyesRow rows[] = {
        {-1.0, {}, 0, {}, {}, {281, 210}},
        {9.0, {}, 0, {}, {}, {281, 210}},
        {10.0, {10, 410, 192, 159}, 124, {}, {}, {281, 210}},
        {10.35, {10, 410, 192, 159}, 193, {403, 497, 338, 103}, {}, {281, 210}},
        {11.0, {10, 410, 192, 159}, 255, {604, 346, 196, 155}, {}, {281, 210}},
        {11.62, {10, 410, 192, 159}, 255, {796, 202, 4, 155}, {}, {281, 210}},
        {11.6301, {10, 410, 192, 159}, 255, {}, {}, {281, 210}},
        {12.0, {10, 410, 192, 159}, 183, {}, {}, {281, 210}},
        {13.5, {}, 0, {}, {}, {287, 217}},
        {14.0, {}, 0, {}, {}, {303, 221}},
        {14.54, {}, 0, {}, {}, {319, 210}},  // the cheese jumps right with alpha 0
        {15.0, {580, 410, 192, 159}, 90, {}, {}, {319, 210}},
        {15.52, {580, 410, 192, 159}, 193, {}, {57, 497, 338, 103}, {319, 210}},
        {16.0, {580, 410, 192, 159}, 255, {}, {0, 386, 177, 155}, {319, 210}},
        {16.80, {580, 410, 192, 159}, 255, {}, {}, {319, 210}},
        {41.9, {580, 410, 192, 159}, 255, {}, {}, {319, 210}},
    };
    for (const EyesRow& row : rows) {
        ShowRig rig;
        const double T = 82 + row.t;
        if (row.t < 0) {
            rig.JumpTo(75);
            rig.keys[SDLK_SPACE] = 1;
            rig.Frame(75);  // scene 5 from music time 75 on
            rig.keys[SDLK_SPACE] = 0;
        } else {
            rig.JumpTo(T);
        }
        ASSERT_EQ(rig.show.scene, 5);
        EmptyAllSprites(rig.show);
        ReplaceWithCanvas(rig.show.sprites[0], rig.show.sprites[4], MakeTestImage(192, 159, 255, 0, 0));
        ShowRig::Replace(rig.show.sprites[5], MakeTestImage(338, 155, 0, 255, 0));
        ShowRig::Replace(rig.show.sprites[1], MakeTestImage(338, 155, 255, 255, 0));
        ShowRig::Replace(rig.show.sprites[2], MakeTestImage(211, 41, 255, 0, 255));
        rig.Frame(row.t < 0 ? 82 + row.t : T);

        // With neither cheese nor mouse, the topmost pixel that is not sky must be the pupils'
        // own; a stray image above them would show up here.
        if (row.cheese.w == 0 && row.mouseRight.w == 0 && row.mouseLeft.w == 0) {
            EXPECT_EQ(FindOtherThan(rig.screen, kSky).y, row.pupils.y) << "t = " << row.t << ": only the pupils are drawn";
        }
        if (row.cheese.w > 0) {
            const Rgb c = ColourAt(rig.screen, row.cheese.x + 96, row.cheese.y + 150);
            // The sky has no red and the cheese is pure red, so the red channel reads the alpha
            // directly.
            EXPECT_NEAR(c.r, row.cheeseAlpha, 2) << "t = " << row.t;
            EXPECT_EQ(ColourAt(rig.screen, row.cheese.x - 1, 520), kSky) << "t = " << row.t;
            EXPECT_NE(ColourAt(rig.screen, row.cheese.x, 520), kSky) << "t = " << row.t;
            EXPECT_EQ(ColourAt(rig.screen, row.cheese.x, 409), kSky) << "t = " << row.t;
        } else {
            // These points lie inside the cheese's left place (x 10 to 201) and its right place (x
            // 580 to 771).
            EXPECT_EQ(ColourAt(rig.screen, 100, 500), kSky) << "t = " << row.t;
            EXPECT_EQ(ColourAt(rig.screen, 700, 500), kSky) << "t = " << row.t;
        }
        const SDL_Rect right = FindColour(rig.screen, {0, 255, 0});
        const SDL_Rect left = FindColour(rig.screen, {255, 255, 0});
        for (auto [found, expected] : {std::pair{right, row.mouseRight}, std::pair{left, row.mouseLeft}}) {
            EXPECT_EQ(found.w, expected.w) << "t = " << row.t;
            if (expected.w > 0) {
                EXPECT_EQ(found.x, expected.x) << "t = " << row.t;
                EXPECT_EQ(found.y, expected.y) << "t = " << row.t;
            }
        }
        const SDL_Rect pupils = FindColour(rig.screen, {255, 0, 255});
        EXPECT_EQ(pupils.x, row.pupils.x) << "t = " << row.t;
        EXPECT_EQ(pupils.y, row.pupils.y) << "t = " << row.t;
    }
}

}  // namespace
