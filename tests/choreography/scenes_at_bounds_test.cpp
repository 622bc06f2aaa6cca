// The choreography at its bounds: for every beat of the opening, every window
// of the eyes scene, every hit of the drum kit and every step of the piano,
// the frame just before its start, at its start, just before its end and at
// its end, against the numbers of the scenes' own tables typed in here.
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
#include <string>
#include <vector>

#include "media/fade.h"
#include "support/test_support.h"

namespace {

constexpr Rgb kWhite = {255, 255, 255};
constexpr Rgb kSky = {0, 103, 203};
constexpr Rgb kKeyLit = {211, 215, 207};
constexpr Rgb kBlack = {0, 0, 0};
constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
constexpr double kPlusInfinity = std::numeric_limits<double>::infinity();

struct Window {
    float start, end;  // seconds of scene time
};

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

std::string Describe(const char* what, Window w)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s [%.2f, %.2f)", what, w.start, w.end);
    return text;
}

// The four frames of a window: just before and at its start, just before and at its end.
std::vector<Probe> FourProbes(double sceneStart, const char* what, Window w)
{
    const std::string name = Describe(what, w);
    return {{JustBefore(sceneStart, w.start), name + " just before its start"},
            {AtBound(sceneStart, w.start), name + " at its start"},
            {JustBefore(sceneStart, w.end), name + " just before its end"},
            {AtBound(sceneStart, w.end), name + " at its end"}};
}

// The half-open rule, on the numbers typed in this file.
bool Holds(Window w, double t)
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
// first frame more than 0.15 s after it (single precision: beat + 0.15f).

constexpr float kBeats[] = {0.65f,  1.94f,  3.23f,  4.52f,  5.82f,  7.11f,  8.40f,  9.70f,
                            10.99f, 12.28f, 13.57f, 14.87f, 16.16f, 17.45f, 18.75f, 20.04f,
                            21.33f, 22.62f, 23.92f, 25.21f, 26.50f, 27.80f, 29.09f};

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
    still.show.beatIndex = 23;
    auto isShaken = [&](double T) {
        DrawAt(shaken, T);
        DrawAt(still, T);
        return std::memcmp(shaken.screen->pixels, still.screen->pixels,
                           static_cast<size_t>(shaken.screen->pitch) * shaken.screen->h) != 0;
    };
    for (float beat : kBeats) {
        const float end = beat + 0.15f;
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
    EXPECT_EQ(shaken.show.beatIndex, 23);
    EXPECT_FALSE(isShaken(30.9)) << "no shake after the last beat";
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
    StartScene(rig, 5, kEyesStart);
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

constexpr double kDrumsStart = 155;

struct Instrument {
    const char* name;
    int slot;
    Rgb colour;
    int homeX, homeY;
    std::vector<Window> hits;
};

const Instrument kKit[] = {
    {"cymbal", 0, {255, 0, 0}, 500, 40,
     {{0.00f, 0.15f}, {1.29f, 1.44f}, {2.26f, 2.41f}, {2.59f, 2.74f}, {3.88f, 4.03f}, {4.85f, 5.00f},
      {5.17f, 5.32f}, {6.46f, 6.61f}, {7.43f, 7.58f}, {7.76f, 7.91f}, {8.89f, 9.04f}, {9.21f, 9.36f}}},
    {"small drum", 1, {0, 255, 0}, 100, 170, {{9.37f, 9.52f}}},
    // The last four continue the beat grid of the first four (0.65 s and every 1.29 s).
    {"middle drum", 2, {255, 0, 255}, 400, 150,
     {{0.65f, 0.80f}, {1.94f, 2.09f}, {3.23f, 3.38f}, {4.52f, 4.67f}, {5.01f, 5.16f}, {5.82f, 5.97f},
      {7.11f, 7.26f}, {8.40f, 8.55f}, {9.70f, 9.85f}}},
    {"large drum", 3, {255, 255, 0}, 200, 100,
     {{0.00f, 0.15f}, {0.32f, 0.47f}, {1.29f, 1.44f}, {1.78f, 1.93f}, {2.59f, 2.74f}, {2.91f, 3.06f},
      {3.88f, 4.03f}, {4.36f, 4.51f}, {5.17f, 5.32f}, {5.49f, 5.64f}, {6.46f, 6.61f}, {6.95f, 7.10f},
      {7.76f, 7.91f}, {8.08f, 8.23f}, {9.05f, 9.20f}, {9.37f, 9.52f}, {9.70f, 9.85f}}},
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
        for (Window w : i.hits) {
            if (Holds(w, t))
                hit.insert(i.name);
        }
    }
    return hit;
}

TEST(DrumHitsAtTheirBounds, EachInstrumentShakesFromTheStartOfEachHitUntilItsEnd)
{
    ShowRig rig;
    StartScene(rig, 8, kDrumsStart);
    for (const Instrument& i : kKit)
        ShowRig::Replace(rig.show.sprites[i.slot], MakeTestImage(20, 20, i.colour.r, i.colour.g, i.colour.b));
    int probes = 0;
    for (const Instrument& i : kKit) {
        for (Window w : i.hits) {
            for (const Probe& p : FourProbes(kDrumsStart, i.name, w)) {
                DrawAt(rig, p.T);
                EXPECT_EQ(ShakenInstruments(rig.screen), HitAt(p.T - kDrumsStart)) << p.what;
                ++probes;
            }
        }
    }
    EXPECT_EQ(probes, 4 * (12 + 1 + 9 + 17));
}

// ---------------------------------------------------------------------------
// Scene 10, from music time 186 s: each step lights its keys from its start
// until the next step's; the last lasts to the scene's end at 10 s.

constexpr double kPianoStart = 186;
constexpr float kPianoEnd = 10.0f;

struct Step {
    float start;
    std::set<int> keys;  // white keys, 0 to 13 from the left
    bool blackKey;
};

const Step kMelody[] = {
    {0.00f, {3}, false},  {0.32f, {}, true},      {0.97f, {5}, false},  {2.59f, {7}, false},
    {3.56f, {13}, false}, {4.20f, {7}, false},    {4.52f, {9}, false},  {5.82f, {12}, false},
    {6.46f, {1}, false},  {7.11f, {7}, false},    {7.43f, {8, 9}, false}, {8.08f, {10}, false},
    {8.73f, {9}, false},  {9.37f, {5}, false},    {9.70f, {7}, false},
};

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
    for (const Step& s : kMelody) {
        if (s.start <= t)
            k = {s.keys, s.blackKey};
    }
    return k;
}

TEST(PianoStepsAtTheirBounds, EachStepLightsItsKeysFromItsStartUntilTheNextStep)
{
    ShowRig rig;
    StartScene(rig, 10, kPianoStart);
    const int steps = static_cast<int>(std::size(kMelody));
    for (int i = 0; i < steps; ++i) {
        const Window w = {kMelody[i].start, i + 1 < steps ? kMelody[i + 1].start : kPianoEnd};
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
