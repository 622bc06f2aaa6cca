// Scenes 6 to 14 on the manual clock: the donkey's drift, the boat and the two
// wave layers, the drum kit's hits, the piano's keys, the credits animation;
// and every scene started with each of its images missing.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "media/fade.h"
#include "platform/embedded_resources.h"
#include "platform/resource_store.h"
#include "show/drawing.h"
#include "show/schedule.h"
#include "support/resource_faults.h"
#include "support/test_support.h"

namespace {

constexpr Rgb kSky = {0, 103, 203};
constexpr Rgb kWhite = {255, 255, 255};
constexpr Rgb kKeyLit = {211, 215, 207};
constexpr Rgb kBlack = {0, 0, 0};

void EmptyAllSlots(Show& show)
{
    for (SDL_Surface*& slot : show.sprites)
        ShowRig::Replace(slot, nullptr);
    ShowRig::Replace(show.background, nullptr);
}

// A rig whose show plays scene `scene` at scene time t: from its scheduled
// start when t >= 0, otherwise reached early by holding Space |t| seconds
// before that start.
void StartScene(ShowRig& rig, int scene, double t)
{
    const double T = SceneStartSeconds(scene) + t;
    // For t >= 0 the jump already lands in the scene and the loop has nothing to do.
    // StartScene(rig, 8, -0.5) jumps to 154.5, before scene 8 is due, and the held Space carries
    // the show over.
    rig.JumpTo(T);
    rig.keys[SDLK_SPACE] = 1;
    while (rig.show.scene < scene)
        rig.Frame(T);
    rig.keys[SDLK_SPACE] = 0;
    // ASSERT_EQ can be used just in functions that return void, which is why the rig is passed in;
    // it also catches a loop that overshot.
    ASSERT_EQ(rig.show.scene, scene);
}

TEST(WellScene, DonkeyDriftsByItsWidthFromTheLeftEdge)
{
    const struct {
        double t;
        int x;
    } cases[] = {{0.0, 0}, {5.0, 193}, {9.9, 382}};
    for (auto c : cases) {
        ShowRig rig;
        StartScene(rig, 6, c.t);
        EmptyAllSlots(rig.show);
        ShowRig::Replace(rig.show.sprites[1], MakeTestImage(100, 100, 255, 0, 0));
        ShowRig::Replace(rig.show.sprites[0], MakeTestImage(289, 314, 0, 255, 0));
        rig.Frame(124 + c.t);
        SDL_Rect donkey = FindColour(rig.screen, {255, 0, 0});
        EXPECT_EQ(donkey.x, c.x) << "t = " << c.t;
        EXPECT_EQ(donkey.y, 100) << "t = " << c.t;
        // At t = 9.9 the donkey overlaps the well from x = 450 on, but the well is both taller and
        // wider to the right, so its box stays full in either drawing order.
        SDL_Rect well = FindColour(rig.screen, {0, 255, 0});
        EXPECT_EQ(well.x, 450);
        EXPECT_EQ(well.y, 100);
    }
}

// Scene 7 slots: waves, boat, translucent waves.
TEST(BoatScene, TheTranslucentLayerKeepsFourFifthsOfTheWavesAlpha)
{
    ShowRig rig;
    StartScene(rig, 7, 0);
    // This test keeps the images the scene loaded, since what it checks is how slot 2 relates to
    // slot 0.
    SDL_Surface* waves = rig.show.sprites[0];
    SDL_Surface* translucent = rig.show.sprites[2];
    ASSERT_NE(waves, nullptr);
    ASSERT_NE(translucent, nullptr);
    ASSERT_EQ(translucent->w, waves->w);
    ASSERT_EQ(translucent->h, waves->h);
    int opaque = 0;
    for (int y = 0; y < waves->h; ++y) {
        for (int x = 0; x < waves->w; ++x) {
            Uint8 r, g, b, a, tr, tg, tb, ta;
            SDL_GetRGBA(PixelAt(waves, x, y), waves->format, &r, &g, &b, &a);
            SDL_GetRGBA(PixelAt(translucent, x, y), translucent->format, &tr, &tg, &tb, &ta);
            // The product is cut, not rounded: alpha 99 gives 79.2 and so 79. The colours must
            // stay unscaled, even where alpha is 0.
            ASSERT_EQ(ta, static_cast<int>(a * 0.8f)) << x << "," << y;
            ASSERT_EQ((Rgb{tr, tg, tb}), (Rgb{r, g, b})) << x << "," << y;
            if (a == 255) {
                EXPECT_EQ(ta, 204);
                ++opaque;
            }
        }
    }
    EXPECT_GT(opaque, 0) << "the waves' water is opaque";
}

TEST(BoatScene, BoatAndWavesMoveOnTheirCurvesAndRows400To499AreLeftAlone)
{
    ShowRig rig;
    StartScene(rig, 7, 0);
    EmptyAllSlots(rig.show);
    ShowRig::Replace(rig.show.sprites[1], MakeTestImage(50, 30, 255, 0, 0));
    rig.Frame(134.0);
    EXPECT_EQ(FindColour(rig.screen, {255, 0, 0}).w, 0) << "the boat starts beyond the right edge";

    const Rgb marker = {12, 34, 56};
    // Painted between two frames: a fill over this row would wipe it out, and the waves' slots are
    // empty, so they cannot cover it.
    SetPixel(rig.screen, 400, 450, SDL_MapRGB(rig.screen->format, marker.r, marker.g, marker.b));
    rig.Frame(139.0);
    SDL_Rect boat = FindColour(rig.screen, {255, 0, 0});
    EXPECT_EQ(boat.x, 425);
    EXPECT_EQ(boat.y, 140);
    EXPECT_EQ(ColourAt(rig.screen, 400, 399), kSky);
    EXPECT_EQ(ColourAt(rig.screen, 400, 450), marker) << "rows 400-499 get no fill";
    EXPECT_EQ(ColourAt(rig.screen, 400, 500), (Rgb{114, 159, 207}));
    EXPECT_EQ(ColourAt(rig.screen, 400, 599), (Rgb{114, 159, 207}));

    ShowRig::Replace(rig.show.sprites[0], MakeTestImage(200, 20, 0, 255, 0));
    ShowRig::Replace(rig.show.sprites[2], MakeTestImage(200, 20, 255, 0, 255));
    rig.Frame(136.0);
    SDL_Rect translucent = FindColour(rig.screen, {255, 0, 255});
    SDL_Rect front = FindColour(rig.screen, {0, 255, 0});
    EXPECT_EQ(translucent.x, 0);
    EXPECT_EQ(translucent.w, 183) << "drawn from x = -17";
    EXPECT_EQ(translucent.y, 315);
    EXPECT_EQ(front.w, 175) << "drawn from x = -25";
    // The layers overlap, at rows 315 to 334 and 317 to 336, so finding the front one from row 317
    // also proves it is drawn after the other; underneath, just its rows 335 and 336 would show.
    EXPECT_EQ(front.y, 317);
}

// Scene 8 slots and homes: cymbal (500, 40), small drum (100, 170), middle drum
// (400, 150), large drum (200, 100). Each test instrument is a 20 x 20 square.
struct Drum {
    int slot;
    Rgb colour;
    int homeX, homeY;
};
constexpr Drum kKit[] = {
    {0, {255, 0, 0}, 500, 40},
    {1, {0, 255, 0}, 100, 170},
    {2, {255, 0, 255}, 400, 150},
    {3, {255, 255, 0}, 200, 100},
};

TEST(DrumsScene, InstrumentsShakeInsideTheirHitsAllByTheSameOffsets)
{
    const struct {
        double t;
        std::set<int> hit;  // slots
    } cases[] = {
        {-0.5, {}},          {0.05, {0, 3}}, {0.70, {2}},    {2.30, {0}}, {5.05, {2}},
        {5.90, {2}},         {7.00, {3}},    {7.20, {2}},    {9.40, {1, 3}}, {9.75, {2, 3}},
        {9.90, {}},
    };
    for (const auto& c : cases) {
        ShowRig rig;
        StartScene(rig, 8, c.t);
        EmptyAllSlots(rig.show);
        for (const Drum& d : kKit)
            ShowRig::Replace(rig.show.sprites[d.slot], MakeTestImage(20, 20, d.colour.r, d.colour.g, d.colour.b));
        // Read after StartScene, whose own frames may have moved the counter. The next step wraps
        // from 9 to 0 and is taken even when nothing is hit.
        const int forward = rig.show.shakeForward;
        rig.Frame(155 + c.t);
        EXPECT_EQ(rig.show.shakeForward, (forward + 1) % 10) << "one step on every frame, t = " << c.t;

        // A set, so equal offsets merge: at t = 0.05 the cymbal and the large drum must leave one
        // element, and at -0.5 it stays empty.
        std::set<std::pair<int, int>> offsets;
        for (const Drum& d : kKit) {
            SDL_Rect box = FindColour(rig.screen, d.colour);
            const int dx = box.x - d.homeX, dy = box.y - d.homeY;
            if (c.hit.count(d.slot)) {
                EXPECT_TRUE(dx != 0 || dy != 0) << "slot " << d.slot << " at t = " << c.t;
                offsets.insert({dx, dy});
            } else {
                EXPECT_EQ(dx, 0) << "slot " << d.slot << " at t = " << c.t;
                EXPECT_EQ(dy, 0) << "slot " << d.slot << " at t = " << c.t;
            }
        }
        EXPECT_LE(offsets.size(), 1u) << "instruments hit together share one offset, t = " << c.t;
    }
}

TEST(DrumsScene, AnInstrumentInsideOneHitMovesToANewOffsetEveryFrame)
{
    ShowRig rig;
    StartScene(rig, 8, 0);
    EmptyAllSlots(rig.show);
    ShowRig::Replace(rig.show.sprites[0], MakeTestImage(20, 20, 255, 0, 0));
    std::vector<std::pair<int, int>> seen;
    // These times all lie inside the cymbal's first hit. Just neighbours are compared below, so an
    // earlier offset may come back.
    for (double t : {0.01, 0.03, 0.05, 0.07}) {
        rig.Frame(155 + t);
        SDL_Rect box = FindColour(rig.screen, {255, 0, 0});
        seen.push_back({box.x, box.y});
    }
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_NE(seen[i], seen[i - 1]) << "frame " << i;
}

// The screen colour of white key i and of the lone black key, with no outline image.
std::vector<Rgb> KeyColours(SDL_Surface* screen)
{
    std::vector<Rgb> keys;
    for (int i = 0; i < 14; ++i)
        keys.push_back(ColourAt(screen, 25 + 41 * i + 20, 380));
    return keys;
}

TEST(PianoScene, KeysLightWithTheMelody)
{
    const struct {
        double t;
        std::set<int> lit;  // white keys
        bool blackKey;
    } cases[] = {
        {-1.0, {}, false},  {0.0, {3}, false},  {0.5, {}, true},     {1.0, {5}, false},
        {3.56, {13}, false}, {7.0, {1}, false}, {7.5, {8, 9}, false}, {9.69, {5}, false},
        {9.70, {7}, false}, {9.99, {7}, false},
    };
    for (const auto& c : cases) {
        ShowRig rig;
        StartScene(rig, 10, c.t);
        EmptyAllSlots(rig.show);
        rig.Frame(186 + c.t);
        const std::vector<Rgb> keys = KeyColours(rig.screen);
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ(keys[i], c.lit.count(i) ? kKeyLit : kWhite) << "key " << i << " at t = " << c.t;
        // Column 478 belongs to white key 11 as well, so an unlit black key reads white; no case
        // lights key 11.
        EXPECT_EQ(ColourAt(rig.screen, 478, 250), c.blackKey ? kBlack : kWhite) << "t = " << c.t;
        EXPECT_EQ(ColourAt(rig.screen, 24, 300), kSky);
        EXPECT_EQ(ColourAt(rig.screen, 599, 300), kSky) << "the keys span x = 25 to 598";
    }
}

TEST(PianoScene, TheOutlineCoversTheKeysAndTheLitBlackKeyCoversTheOutline)
{
    ShowRig rig;
    StartScene(rig, 10, 0.5);
    EmptyAllSlots(rig.show);
    ShowRig::Replace(rig.show.sprites[0], MakeTestImage(576, 204, 0, 255, 0));
    rig.Frame(186.5);
    EXPECT_EQ(ColourAt(rig.screen, 100, 300), (Rgb{0, 255, 0}));
    EXPECT_EQ(FindColour(rig.screen, kBlack).x, 468);
    EXPECT_EQ(FindColour(rig.screen, kBlack).y, 203);
    EXPECT_EQ(FindColour(rig.screen, kBlack).w, 22);
    EXPECT_EQ(FindColour(rig.screen, kBlack).h, 124);
}

// The 21 animation frames replaced by 10 x 10 squares whose red channel is their index.
void UseNumberedFrames(Show& show, int count)
{
    // Slots from count on are emptied, since the cycle's length depends on how many frames are
    // filled.
    for (int i = 0; i < Show::kFrameSlots; ++i)
        ShowRig::Replace(show.frames[i], i < count ? MakeTestImage(10, 10, static_cast<Uint8>(i), 200, 100) : nullptr);
}

int FrameShown(ShowRig& rig)
{
    // The squares are drawn from (385, 16), so this point lies inside them; green 200 marks a test
    // frame, and anything else gives -1.
    Rgb c = ColourAt(rig.screen, 390, 20);
    return c.g == 200 ? c.r : -1;
}

TEST(CreditsScene, AnimationStartsAtFrameZeroAndCyclesOverTheLoadedFrames)
{
    // The run with five frames leaves slots empty: the cycle must wrap after the fifth, at 5 % 5 =
    // 0, and not run on through them.
    for (int count : {21, 5}) {
        ShowRig rig;
        StartScene(rig, 12, 0);
        UseNumberedFrames(rig.show, count);
        // Starting the scene may have played frames already, so index and clock are set back; each
        // 40 ms then moves on one frame. An elapsed time of 0 draws without moving on.
        rig.show.frameIndex = 0;
        rig.show.frameClockMs = 0;
        rig.Frame(227.0, 0);
        EXPECT_EQ(FrameShown(rig), 0);
        for (int step = 1; step <= count; ++step) {
            rig.Frame(227.0 + step * 0.04, 40);
            EXPECT_EQ(FrameShown(rig), step % count) << "step " << step << " of " << count;
        }
    }
}

TEST(CreditsScene, FramesAreDrawnOverThePageWithTheirRedSurroundLeftOut)
{
    ShowRig rig;
    StartScene(rig, 12, 0);
    ASSERT_NE(rig.show.frames[0], nullptr);
    ASSERT_EQ(rig.show.frames[0]->w, 370);
    ShowRig::Replace(rig.show.background, MakeTestImage(800, 600, 0, 0, 255));
    rig.show.frameIndex = 0;
    rig.Frame(227.1, 0);
    // The drawn frame spans x 385 to 754 and y 16 to 318, 370 by 303 pixels, so these are its four
    // corners. The last two checks lie one column left of it and one row below.
    for (auto [x, y] : {std::pair{385, 16}, std::pair{754, 16}, std::pair{385, 318}, std::pair{754, 318}})
        EXPECT_EQ(ColourAt(rig.screen, x, y), (Rgb{0, 0, 255})) << "the frame's red corner at " << x << "," << y;
    EXPECT_NE(ColourAt(rig.screen, 385 + 185, 16 + 151), (Rgb{0, 0, 255})) << "the picture itself";
    EXPECT_EQ(ColourAt(rig.screen, 384, 16), (Rgb{0, 0, 255}));
    EXPECT_EQ(ColourAt(rig.screen, 570, 319), (Rgb{0, 0, 255}));
}

// The embedded table with one entry missing, while alive.
class MissingEntry {
public:
    // Must be made before the scene that loads the entry starts; the tests therefore declare it
    // ahead of the rig.
    explicit MissingEntry(const std::string& name) { table_.Break(name, Fault::Missing); }

private:
    FaultyResources table_;
};

TEST(CreditsScene, AFrameThatFailsToLoadEndsTheList)
{
    // Names count from 1 and slots from 0, so this is slot 5. Entries 7 to 21 are still embedded,
    // yet the slots after the gap must stay empty.
    MissingEntry missing("IDR_GLIMMO6");
    ShowRig rig;
    StartScene(rig, 12, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(rig.show.frames[i], nullptr) << i;
    for (int i = 5; i < Show::kFrameSlots; ++i)
        EXPECT_EQ(rig.show.frames[i], nullptr) << i;
    rig.show.frameIndex = 0;
    rig.show.frameClockMs = 0;
    rig.Frame(227.0, 0);
    for (int step = 1; step <= 5; ++step)
        rig.Frame(227.0 + 0.04 * step, 40);
    EXPECT_EQ(rig.show.frameIndex, 0) << "five frames, then back to the first";
}

TEST(EndScene, DrawsNothingSoTheSecondPageStays)
{
    ShowRig rig;
    StartScene(rig, 13, 1);
    ShowRig::Replace(rig.show.background, MakeTestImage(800, 600, 10, 20, 30));
    // This frame of scene 13 paints the page; scene 14 then has to leave those pixels on the
    // screen.
    rig.Frame(239);
    rig.Frame(258.5);
    ASSERT_EQ(rig.show.scene, 14);
    EXPECT_EQ(ColourAt(rig.screen, 400, 300), (Rgb{10, 20, 30}));
    EXPECT_EQ(ColourAt(rig.screen, 0, 0), (Rgb{10, 20, 30}));
}

// Every image entry a scene loads, missing in turn: the scene loads, draws
// across its whole span and unloads without a crash, and draws the rest.
TEST(MissingImages, EveryScenePlaysWithEachOfItsImagesMissing)
{
    std::vector<std::string> names;
    for (const ResourceEntry* e = EmbeddedResources; e->name != nullptr; ++e) {
        if (std::string(e->name) != "IDR_MUSIC" && std::string(e->name) != "IDR_ICON")
            names.push_back(e->name);
    }
    // Guards against a loop over few or no names; resources_test.cpp lists 56 images besides the
    // icon.
    ASSERT_GT(names.size(), 50u);
    for (const std::string& name : names) {
        MissingEntry missing(name);
        ShowRig rig;
        for (int scene = 0; scene < kSceneCount; ++scene) {
            const double start = SceneStartSeconds(scene);
            const double end = SceneEndSeconds(scene);
            // Samples the scene at 0, 20, 40, 60 and 80 per cent of its span, never at its very
            // end.
            for (int i = 0; i < 5; ++i)
                rig.Frame(start + (end - start) * i / 5, 40);
        }
        // Frame returns false once the show is over, so this also shows that the run got through
        // to its end.
        EXPECT_FALSE(rig.Frame(ShowEndSeconds() + 0.2)) << "the show ends with " << name << " missing";
    }
}

}  // namespace
