// The choreography at its bounds: for every beat of the opening, every window
// of the eyes scene, every hit of the drum kit and every step of the piano,
// the frame just before its start, at its start, just before its end and at
// its end, against the half-open rule on the show's own tables
// (show/timeline.h; what the tables themselves must satisfy, and that the
// track's score reads the same ones, is timeline_test.cpp's).
//
// The show's clock reads whole samples, which never fall on a
// single-precision bound, so each probe sets the music time the way Update
// would have read it and draws: the bound itself (a float turned into a double,
// plus the scene's start, which is exact) and the last double before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "media/fade.h"
#include "show/schedule.h"
#include "show/timeline.h"
#include "support/test_support.h"

namespace {

constexpr Rgb kWhite = {255, 255, 255};
constexpr Rgb kSky = {0, 103, 203};
constexpr Rgb kKeyLit = {211, 215, 207};
constexpr Rgb kBlack = {0, 0, 0};
constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
constexpr double kPlusInfinity = std::numeric_limits<double>::infinity();

// A music time at which to draw, and what it is, for the failure messages.
struct Probe {
    double T;
    std::string what;
};

// Music time `sceneStart` + `bound` (exact: both fit a double's mantissa), or
// the last double before it.
double AtBound(double sceneStart, float bound)
{
    const double T = sceneStart + static_cast<double>(bound);
    EXPECT_EQ(T - sceneStart, static_cast<double>(bound)) << "the probe would miss the bound " << bound;
    return T;
}

double JustBefore(double sceneStart, float bound)
{
    return std::nextafter(AtBound(sceneStart, bound), kMinusInfinity);
}

std::string Describe(const char* what, TimeWindow w)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s [%.2f, %.2f)", what, w.start, w.end);
    return text;
}

// The four frames of a window: just before and at its start, just before and at its end.
std::vector<Probe> FourProbes(double sceneStart, const char* what, TimeWindow w)
{
    const std::string name = Describe(what, w);
    return {{JustBefore(sceneStart, w.start), name + " just before its start"},
            {AtBound(sceneStart, w.start), name + " at its start"},
            {JustBefore(sceneStart, w.end), name + " just before its end"},
            {AtBound(sceneStart, w.end), name + " at its end"}};
}

// The half-open rule.
bool Holds(TimeWindow w, double t)
{
    return w.start <= t && t < w.end;
}

// Draws the current scene at music time T, as after an Update that read T.
void DrawAt(ShowRig& rig, double T)
{
    rig.show.musicTime = T;
    ASSERT_TRUE(rig.show.Draw(rig.screen));
}

// A rig in `scene`, reached on schedule just after the scene's start, with
// every image slot emptied for the test's own images.
void StartScene(ShowRig& rig, int scene, double sceneStart)
{
    rig.JumpTo(sceneStart + 0.5);
    ASSERT_EQ(rig.show.scene, scene);
    for (SDL_Surface*& slot : rig.show.sprites)
        ShowRig::Replace(slot, nullptr);
    ShowRig::Replace(rig.show.background, nullptr);
}

// ---------------------------------------------------------------------------
// Scene 0: the creature shakes from the first frame after a beat through the
// first frame more than kBeatShakeSeconds after it (single precision: beat +
// kBeatShakeSeconds).

void UsePlainCreature(ShowRig& rig)
{
    // Slots: creature, caption, caption canvas, creature canvas, logo.
    for (SDL_Surface*& slot : rig.show.sprites)
        ShowRig::Replace(slot, nullptr);
    ShowRig::Replace(rig.show.sprites[0], MakeTestImage(100, 100, 255, 0, 0));
    ShowRig::Replace(rig.show.sprites[3], MakeCanvas(rig.show.sprites[0]));
}

TEST(OpeningBeatsAtTheirBounds, EachBeatShakesFromTheFrameAfterItThroughTheFirstFrameAfterItsEnd)
{
    // The same frames drawn by a show that has taken every beat already: the
    // creature unshaken.
    ShowRig shaken, still;
    UsePlainCreature(shaken);
    UsePlainCreature(still);
    still.show.beatIndex = kBeatCount;
    auto isShaken = [&](double T) {
        DrawAt(shaken, T);
        DrawAt(still, T);
        return std::memcmp(shaken.screen->pixels, still.screen->pixels,
                           static_cast<size_t>(shaken.screen->pitch) * shaken.screen->h) != 0;
    };
    for (float beat : BeatTimes) {
        const float end = beat + kBeatShakeSeconds;
        const double b = beat, e = end;
        const struct {
            double T;
            bool shakes;
            const char* what;
        } frames[] = {
            {std::nextafter(b, kMinusInfinity), false, "just before the beat"},
            {b, false, "at the beat"},
            {std::nextafter(b, kPlusInfinity), true, "just after the beat"},
            {std::nextafter(e, kMinusInfinity), true, "just before 0.15 s after it"},
            {e, true, "at 0.15 s after it"},
            {std::nextafter(e, kPlusInfinity), true, "just after 0.15 s after it: the last shaken frame"},
            {std::nextafter(e, kPlusInfinity), false, "the frame after that"},
        };
        for (const auto& frame : frames)
            EXPECT_EQ(isShaken(frame.T), frame.shakes) << "beat " << beat << ", " << frame.what;
    }
    EXPECT_EQ(shaken.show.beatIndex, kBeatCount);
    EXPECT_FALSE(isShaken(SceneEndSeconds(kOpeningScene) - 0.1)) << "no shake after the last beat";
}

// ---------------------------------------------------------------------------
// Scene 5, from music time 82 s. Slots: cheese, mouse leaping left, pupils,
// face, cheese canvas, mouse leaping right.

constexpr double kEyesStart = 82;
constexpr Rgb kCheeseColour = {255, 0, 0};
constexpr Rgb kRightMouseColour = {0, 255, 0};
constexpr Rgb kLeftMouseColour = {255, 255, 0};
constexpr Rgb kPupilsColour = {255, 0, 255};
constexpr Rgb kCanvasMark = {1, 2, 3};

enum class Cheese { kNone, kFadedLeft, kFullLeft, kFadedRight, kFullRight };

struct Point {
    int x, y;
};
constexpr Point kNoMouse = {-1, -1};

enum Side { kJustBefore, kAt };

struct EyesProbe {
    float bound;  // seconds of scene time
    Side side;
    Cheese cheese;
    Point mouseRight;  // top-left of what shows on the display
    Point mouseLeft;
    Point pupils;
};

// The cheese fades in [9.37, 10.66), is shown until 11.64, fades out
// [11.64, 12.93), and fades in again on the right [14.54, 15.83), where it
// stays; the mice leap [10.34, 11.63) and [15.51, 16.80); the pupils swing
// [13.25, 14.54) from (281, 210) to (319, 210). A 100-pixel left mouse, so
// that its whole leap shows.
constexpr Point kLookLeft = {281, 210}, kLookRight = {319, 210};
constexpr EyesProbe kEyesProbes[] = {
    {9.37f, kJustBefore, Cheese::kNone, kNoMouse, kNoMouse, kLookLeft},
    {9.37f, kAt, Cheese::kFadedLeft, kNoMouse, kNoMouse, kLookLeft},
    {10.34f, kJustBefore, Cheese::kFadedLeft, kNoMouse, kNoMouse, kLookLeft},
    {10.34f, kAt, Cheese::kFadedLeft, {400, 500}, kNoMouse, kLookLeft},
    {10.66f, kJustBefore, Cheese::kFadedLeft, {499, 425}, kNoMouse, kLookLeft},
    {10.66f, kAt, Cheese::kFullLeft, {499, 425}, kNoMouse, kLookLeft},
    {11.63f, kJustBefore, Cheese::kFullLeft, {799, 200}, kNoMouse, kLookLeft},
    {11.63f, kAt, Cheese::kFullLeft, kNoMouse, kNoMouse, kLookLeft},
    {11.64f, kJustBefore, Cheese::kFullLeft, kNoMouse, kNoMouse, kLookLeft},
    {11.64f, kAt, Cheese::kFadedLeft, kNoMouse, kNoMouse, kLookLeft},
    {12.93f, kJustBefore, Cheese::kFadedLeft, kNoMouse, kNoMouse, kLookLeft},
    {12.93f, kAt, Cheese::kNone, kNoMouse, kNoMouse, kLookLeft},
    {13.25f, kJustBefore, Cheese::kNone, kNoMouse, kNoMouse, kLookLeft},
    {13.25f, kAt, Cheese::kNone, kNoMouse, kNoMouse, kLookLeft},
    {13.26f, kAt, Cheese::kNone, kNoMouse, kNoMouse, {282, 211}},  // 10 ms into the swing
    {14.53f, kAt, Cheese::kNone, kNoMouse, kNoMouse, {318, 211}},  // 10 ms before its end
    {14.54f, kJustBefore, Cheese::kNone, kNoMouse, kNoMouse, kLookRight},
    {14.54f, kAt, Cheese::kFadedRight, kNoMouse, kNoMouse, kLookRight},
    {15.51f, kJustBefore, Cheese::kFadedRight, kNoMouse, kNoMouse, kLookRight},
    {15.51f, kAt, Cheese::kFadedRight, kNoMouse, {300, 500}, kLookRight},
    {15.83f, kJustBefore, Cheese::kFadedRight, kNoMouse, {213, 425}, kLookRight},
    {15.83f, kAt, Cheese::kFullRight, kNoMouse, {213, 425}, kLookRight},
    {16.80f, kJustBefore, Cheese::kFullRight, kNoMouse, {0, 200}, kLookRight},  // drawn from x = -49
    {16.80f, kAt, Cheese::kFullRight, kNoMouse, kNoMouse, kLookRight},
};

void UsePlainEyesImages(ShowRig& rig)
{
    Show& show = rig.show;
    ShowRig::Replace(show.sprites[0], MakeTestImage(192, 159, kCheeseColour.r, kCheeseColour.g, kCheeseColour.b));
    ShowRig::Replace(show.sprites[4], MakeCanvas(show.sprites[0]));
    ShowRig::Replace(show.sprites[1], MakeTestImage(100, 155, kLeftMouseColour.r, kLeftMouseColour.g, kLeftMouseColour.b));
    ShowRig::Replace(show.sprites[5], MakeTestImage(338, 155, kRightMouseColour.r, kRightMouseColour.g, kRightMouseColour.b));
    ShowRig::Replace(show.sprites[2], MakeTestImage(211, 41, kPupilsColour.r, kPupilsColour.g, kPupilsColour.b));
}

// What the frame did with the cheese: drawn faded (its canvas rewritten, even
// when the factor is 0 and nothing of it shows), drawn as it is, or not at
// all; and on which side it shows, if it shows.
struct CheeseSeen {
    bool faded, full;
    bool onLeft, onRight;
};

CheeseSeen CheeseOnScreen(ShowRig& rig)
{
    SDL_Surface* canvas = rig.show.sprites[4];
    Uint8 r, g, b, a;
    SDL_GetRGBA(PixelAt(canvas, 96, 80), canvas->format, &r, &g, &b, &a);
    const Rgb left = ColourAt(rig.screen, 10 + 96, 410 + 5);  // above every mouse
    const Rgb right = ColourAt(rig.screen, 580 + 96, 410 + 5);
    return {Rgb{r, g, b} != kCanvasMark, left == kCheeseColour || right == kCheeseColour, left != kSky,
            right != kSky};
}

void ExpectCheese(const CheeseSeen& seen, Cheese expected, const std::string& where)
{
    const bool faded = expected == Cheese::kFadedLeft || expected == Cheese::kFadedRight;
    const bool full = expected == Cheese::kFullLeft || expected == Cheese::kFullRight;
    const bool onLeft = expected == Cheese::kFadedLeft || expected == Cheese::kFullLeft;
    EXPECT_EQ(seen.faded, faded) << "cheese drawn faded, " << where;
    EXPECT_EQ(seen.full && !seen.faded, full) << "cheese drawn as it is, " << where;
    if (expected == Cheese::kNone) {
        EXPECT_FALSE(seen.onLeft || seen.onRight) << "cheese shows, " << where;
    } else if (onLeft) {
        EXPECT_FALSE(seen.onRight) << "cheese on the right, " << where;
    } else {
        EXPECT_FALSE(seen.onLeft) << "cheese on the left, " << where;
    }
    if (full) {
        EXPECT_TRUE(onLeft ? seen.onLeft : seen.onRight) << "cheese missing from its side, " << where;
    }
}

Point TopLeftOf(SDL_Surface* screen, Rgb colour)
{
    const SDL_Rect box = FindColour(screen, colour);
    return box.w == 0 ? kNoMouse : Point{box.x, box.y};
}

TEST(EyesWindowsAtTheirBounds, CheeseMiceAndPupilsChangeExactlyAtEachBound)
{
    ShowRig rig;
    StartScene(rig, kEyesScene, kEyesStart);
    UsePlainEyesImages(rig);
    SDL_Surface* canvas = rig.show.sprites[4];
    for (const EyesProbe& p : kEyesProbes) {
        SDL_FillRect(canvas, nullptr, SDL_MapRGBA(canvas->format, kCanvasMark.r, kCanvasMark.g, kCanvasMark.b, 255));
        const double T = p.side == kAt ? AtBound(kEyesStart, p.bound) : JustBefore(kEyesStart, p.bound);
        DrawAt(rig, T);
        const std::string where = std::string(p.side == kAt ? "at " : "just before ") + std::to_string(p.bound);
        ExpectCheese(CheeseOnScreen(rig), p.cheese, where);
        const Point right = TopLeftOf(rig.screen, kRightMouseColour);
        const Point left = TopLeftOf(rig.screen, kLeftMouseColour);
        const Point pupils = TopLeftOf(rig.screen, kPupilsColour);
        EXPECT_EQ(right.x, p.mouseRight.x) << "mouse leaping right, " << where;
        EXPECT_EQ(right.y, p.mouseRight.y) << "mouse leaping right, " << where;
        EXPECT_EQ(left.x, p.mouseLeft.x) << "mouse leaping left, " << where;
        EXPECT_EQ(left.y, p.mouseLeft.y) << "mouse leaping left, " << where;
        EXPECT_EQ(pupils.x, p.pupils.x) << "pupils, " << where;
        EXPECT_EQ(pupils.y, p.pupils.y) << "pupils, " << where;
    }
}

// ---------------------------------------------------------------------------
// Scene 8, from music time 155 s: each hit is [start, start + 0.15), the end a
// single-precision constant of its own. Slots and homes: cymbal (500, 40),
// small drum (100, 170), middle drum (400, 150), large drum (200, 100).

const double kDrumsStart = SceneStartSeconds(kDrumsScene);

struct Instrument {
    const char* name;
    int slot;
    Rgb colour;
    int homeX, homeY;
    std::span<const TimeWindow> hits;
};

const Instrument kKit[] = {
    {"cymbal", 0, {255, 0, 0}, 500, 40, CymbalHits},
    {"small drum", 1, {0, 255, 0}, 100, 170, SmallDrumHits},
    {"middle drum", 2, {255, 0, 255}, 400, 150, MiddleDrumHits},
    {"large drum", 3, {255, 255, 0}, 200, 100, LargeDrumHits},
};

// The instruments drawn away from home: every frame steps the shake
// generator, whose offsets are never 0, so a hit instrument always moves.
std::set<std::string> ShakenInstruments(SDL_Surface* screen)
{
    std::set<std::string> shaken;
    for (const Instrument& i : kKit) {
        const SDL_Rect box = FindColourIn(screen, i.colour, i.homeX - 10, i.homeY - 10, 40, 40);
        EXPECT_EQ(box.w, 20) << i.name << " is not drawn whole near its home";
        if (box.x != i.homeX || box.y != i.homeY)
            shaken.insert(i.name);
    }
    return shaken;
}

std::set<std::string> HitAt(double t)
{
    std::set<std::string> hit;
    for (const Instrument& i : kKit) {
        for (TimeWindow w : i.hits) {
            if (Holds(w, t))
                hit.insert(i.name);
        }
    }
    return hit;
}

TEST(DrumHitsAtTheirBounds, EachInstrumentShakesFromTheStartOfEachHitUntilItsEnd)
{
    ShowRig rig;
    StartScene(rig, kDrumsScene, kDrumsStart);
    for (const Instrument& i : kKit)
        ShowRig::Replace(rig.show.sprites[i.slot], MakeTestImage(20, 20, i.colour.r, i.colour.g, i.colour.b));
    for (const Instrument& i : kKit) {
        for (TimeWindow w : i.hits) {
            for (const Probe& p : FourProbes(kDrumsStart, i.name, w)) {
                DrawAt(rig, p.T);
                EXPECT_EQ(ShakenInstruments(rig.screen), HitAt(p.T - kDrumsStart)) << p.what;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Scene 10, from music time 186 s: each step lights its keys from its start
// until the next step's; the last lasts to the scene's end.

const double kPianoStart = SceneStartSeconds(kPianoScene);
const float kPianoEnd = static_cast<float>(SceneEndSeconds(kPianoScene) - kPianoStart);

// Lit white keys read off the screen (no outline image drawn), and whether the
// lone black key is filled black.
struct Keyboard {
    std::set<int> lit;
    bool blackKey;
    bool operator==(const Keyboard&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Keyboard& k)
{
    out << "keys {";
    for (int key : k.lit)
        out << " " << key;
    return out << " }" << (k.blackKey ? " and the black key" : "");
}

Keyboard KeyboardOnScreen(SDL_Surface* screen)
{
    Keyboard k{{}, ColourAt(screen, 478, 250) == kBlack};
    for (int key = 0; key < 14; ++key) {
        const Rgb c = ColourAt(screen, 25 + 41 * key + 20, 380);
        EXPECT_TRUE(c == kKeyLit || c == kWhite) << "key " << key << " is " << c;
        if (c == kKeyLit)
            k.lit.insert(key);
    }
    return k;
}

// The step of the melody at scene time t: nothing before 0.
Keyboard MelodyAt(double t)
{
    Keyboard k{{}, false};
    for (const MelodyStep& s : Melody) {
        if (s.start <= t) {
            k = {{}, s.blackKey};
            for (int key : {s.first, s.second}) {
                if (key != kNoKey)
                    k.lit.insert(key);
            }
        }
    }
    return k;
}

TEST(PianoStepsAtTheirBounds, EachStepLightsItsKeysFromItsStartUntilTheNextStep)
{
    ShowRig rig;
    StartScene(rig, kPianoScene, kPianoStart);
    const int steps = static_cast<int>(std::size(Melody));
    for (int i = 0; i < steps; ++i) {
        const TimeWindow w = {Melody[i].start, i + 1 < steps ? Melody[i + 1].start : kPianoEnd};
        std::vector<Probe> probes = FourProbes(kPianoStart, "step", w);
        if (i + 1 == steps)
            probes.pop_back();  // at 10 s the scene has ended
        for (const Probe& p : probes) {
            DrawAt(rig, p.T);
            EXPECT_EQ(KeyboardOnScreen(rig.screen), MelodyAt(p.T - kPianoStart)) << p.what;
        }
    }
}

}  // namespace
