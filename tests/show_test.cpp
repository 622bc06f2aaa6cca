// The show controller on the manual clock: its schedule, Space, Escape and
// Return, the animation clock, and the drawing rules every scene shares.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "frame/frame.h"
#include "media/fade.h"
#include "show/drawing.h"
#include "support/resource_faults.h"
#include "support/test_support.h"

namespace {

bool AnySlotFilled(const Show& show)
{
    bool filled = show.background != nullptr;
    for (SDL_Surface* s : show.sprites)
        filled = filled || s != nullptr;
    for (SDL_Surface* s : show.frames)
        filled = filled || s != nullptr;
    return filled;
}

TEST(Show, InitStartsSceneZeroWithTheTrackPlaying)
{
    ShowRig rig;
    EXPECT_EQ(rig.show.scene, 0);
    EXPECT_EQ(rig.show.frameIndex, -1);
    EXPECT_NE(rig.show.stream, 0u);
    EXPECT_EQ(rig.show.musicTime, 0.0);
    EXPECT_FALSE(rig.show.Attach(rig.screen));
}

// The frame starts inactive; the show's Init makes it active, so that its
// first passes update and draw without waiting for an activation event.
TEST(Show, InitMakesTheFrameRunItsPassesAtOnce)
{
    FrameStartUp();
    Show show;
    FrameBeginApp(show);
    EXPECT_EQ(FramePass(show), FramePassResult::Ran);
    show.Cleanup();
    BASS_Free();
    SDL_Quit();
}

// The schedule the track was composed to, stated once here: the music time at
// which each scene ends, seconds; the last one's end is the show's, the
// track's end. Everything else reads the show's own table (show/schedule.h);
// this test holds that table, and the controller that follows it, to these
// numbers.
constexpr double kScheduledEnds[] = {31, 41, 62, 72, 82, 124, 134, 155, 165, 186, 196, 227, 238, 258, 263.35};

TEST(Show, SchedulesEachSceneUntilItsEndTime)
{
    ASSERT_EQ(kSceneCount, static_cast<int>(std::size(kScheduledEnds)));
    for (int scene = 0; scene < kSceneCount; ++scene)
        EXPECT_EQ(SceneEndSeconds(scene), kScheduledEnds[scene]) << "scene " << scene;
    EXPECT_EQ(ShowEndSeconds(), kScheduledEnds[kSceneCount - 1]);

    constexpr double kJustBefore = 0.01;  // seconds
    ShowRig rig;
    double start = 0;
    for (int scene = 0; scene < kSceneCount; ++scene) {
        for (double T : {start, kScheduledEnds[scene] - kJustBefore}) {
            EXPECT_TRUE(rig.Frame(T));
            EXPECT_EQ(rig.show.scene, scene) << "at T = " << T;
        }
        start = kScheduledEnds[scene];
    }
    EXPECT_FALSE(rig.Frame(start)) << "the show ends with the track";
    EXPECT_FALSE(AnySlotFilled(rig.show));
}

// The audio library frees the track where it ends. An Update that comes only
// after that (the window minimised over the end, a stalled machine, one long
// frame gap) finds no position: the show is over, whatever scene was playing.
TEST(Show, EndsWhenTheTrackHasEndedEvenIfNoUpdateFellInTheLastScene)
{
    struct Case {
        double lastFrameAt;   // seconds of music time, the last Update before the gap
        double resumedAt;     // seconds of music time, after the track's end at 263.35 s
    };
    const Case cases[] = {
        {262.9, 264.7},   // the end scene, minimised just before the end
        {100.0, 270.0},   // the eyes, minimised for the rest of the track
        {0.5, 263.36},    // the opening
        {262.99, 263.4},  // one frame gap across the last 0.35 s
    };
    for (const Case& c : cases) {
        ShowRig rig;
        rig.JumpTo(c.lastFrameAt);
        const int playing = rig.show.scene;
        EXPECT_FALSE(rig.Frame(c.resumedAt, static_cast<Uint32>((c.resumedAt - c.lastFrameAt) * 1000)))
            << "scene " << playing << " played on after the track ended at " << c.resumedAt << " s";
        EXPECT_EQ(rig.show.scene, kSceneCount);
        EXPECT_FALSE(AnySlotFilled(rig.show)) << "scene " << playing << "'s images are released";
    }
}

TEST(Show, SpaceAdvancesOneScenePerUpdateUntilTheShowEnds)
{
    ShowRig rig;
    rig.keys[SDLK_SPACE] = 1;
    for (int scene = 1; scene < kSceneCount; ++scene) {
        ASSERT_TRUE(rig.Frame(1.0));
        EXPECT_EQ(rig.show.scene, scene);
        EXPECT_EQ(AnySlotFilled(rig.show), scene != 14) << "scene " << scene << " loads its images";
    }
    EXPECT_FALSE(rig.Frame(1.0));
    EXPECT_EQ(rig.show.scene, kSceneCount);
    EXPECT_FALSE(AnySlotFilled(rig.show));
}

TEST(Show, SkippingTheRoomAt75StartsTheEyesSevenSecondsEarly)
{
    ShowRig rig;
    rig.JumpTo(75);
    ASSERT_EQ(rig.show.scene, 4);
    rig.keys[SDLK_SPACE] = 1;
    rig.Frame(75);
    rig.keys[SDLK_SPACE] = 0;
    EXPECT_EQ(rig.show.scene, 5);
    EXPECT_DOUBLE_EQ(rig.show.SceneTime(), -7.0);
    rig.Frame(123.99);
    EXPECT_EQ(rig.show.scene, 5) << "the track is not moved: the scene still ends at 124 s";
    rig.Frame(124);
    EXPECT_EQ(rig.show.scene, 6);
}

TEST(Show, SceneTimeIsMusicTimeInSceneZeroAndCountsFromThePreviousEndAfter)
{
    ShowRig rig;
    rig.Frame(12.5);
    EXPECT_DOUBLE_EQ(rig.show.SceneTime(), 12.5);
    rig.JumpTo(100);
    EXPECT_DOUBLE_EQ(rig.show.SceneTime(), 18.0);
}

TEST(Show, AnimationClockStepsOncePerUpdateAndKeepsTheRemainder)
{
    ShowRig rig;
    // frames[] is empty in scene 0: each step finds the next entry empty and goes to 0.
    rig.Frame(0.1, 1000);
    EXPECT_EQ(rig.show.frameIndex, 0);
    EXPECT_EQ(rig.show.frameClockMs, 960);
    for (int remaining = 920; remaining >= 0; remaining -= 40) {
        rig.Frame(0.1, 0);
        EXPECT_EQ(rig.show.frameClockMs, remaining);
        EXPECT_EQ(rig.show.frameIndex, 0);
    }
    rig.Frame(0.1, 0);
    EXPECT_EQ(rig.show.frameClockMs, 0) << "nothing left to step";
    rig.Frame(0.1, 39);
    EXPECT_EQ(rig.show.frameClockMs, 39);
}

TEST(Show, AnimationCyclesOverTheLoadedFramesAndKeepsItsRemainderAcrossTheSceneChange)
{
    ShowRig rig;
    rig.Frame(1.0, 30);  // 30 ms not yet stepped
    for (int i = 0; i < 3; ++i)
        ShowRig::Replace(rig.show.frames[i], MakeTestImage(2, 2, 0, 0, 0));
    rig.keys[SDLK_SPACE] = 1;
    rig.Frame(1.0, 0);  // the scene change sets frameIndex to 0 and keeps the 30 ms
    rig.keys[SDLK_SPACE] = 0;
    EXPECT_EQ(rig.show.frameIndex, 0);
    EXPECT_EQ(rig.show.frameClockMs, 30);
    for (int i = 0; i < 3; ++i)
        ShowRig::Replace(rig.show.frames[i], MakeTestImage(2, 2, 0, 0, 0));
    const int expected[] = {1, 2, 0, 1, 2, 0};
    rig.Frame(1.0, 10);  // the first step comes 10 ms into the scene
    EXPECT_EQ(rig.show.frameIndex, expected[0]);
    for (int i = 1; i < 6; ++i) {
        rig.Frame(1.0, 40);
        EXPECT_EQ(rig.show.frameIndex, expected[i]) << "step " << i;
    }
}

TEST(Show, ReturnWritesTheSceneAndMusicTimeOnEveryUpdateWhileHeld)
{
    ShowRig rig;
    StderrCapture err;
    rig.keys[SDLK_RETURN] = 1;
    rig.Frame(1.5);
    rig.Frame(2.25);
    rig.keys[SDLK_RETURN] = 0;
    rig.Frame(2.5);
    EXPECT_EQ(err.Text(), "scene: 0, next pos: 1.500000\nscene: 0, next pos: 2.250000\n");
}

TEST(Show, EscapeRequestsQuitOnEveryUpdateAndTheFrameStillDraws)
{
    ShowRig rig;
    rig.keys[SDLK_ESCAPE] = 1;
    EXPECT_TRUE(rig.Frame(1.0));
    EXPECT_TRUE(rig.Frame(1.1));
    int quits = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        quits += event.type == SDL_QUIT;
    EXPECT_EQ(quits, 2);
    EXPECT_TRUE(rig.show.Draw(rig.screen));
}

TEST(Show, WithoutATrackTheSceneLastsUntilSpace)
{
    FaultyResources table;
    table.Break(kTrackEntry, Fault::Missing);
    ShowRig rig;
    ASSERT_EQ(rig.show.stream, 0u);
    rig.Frame(40);
    EXPECT_EQ(rig.show.scene, 0);
    EXPECT_LT(rig.show.musicTime, 0.0);
    rig.keys[SDLK_SPACE] = 1;
    rig.Frame(40);
    EXPECT_EQ(rig.show.scene, 1);
}

TEST(Show, DrawWithoutAScreenAsksForNoFlip)
{
    ShowRig rig;
    EXPECT_FALSE(rig.show.Draw(nullptr));
    EXPECT_TRUE(rig.show.Draw(rig.screen));
}

TEST(ShakeStep, StartsWithOneMinusTwoThenMinusFourOneAndRepeatsEveryTen)
{
    Show show;
    ShakeOffset first = show.ShakeStep();
    EXPECT_EQ(first.dx, 1);
    EXPECT_EQ(first.dy, -2);
    ShakeOffset second = show.ShakeStep();
    EXPECT_EQ(second.dx, -4);
    EXPECT_EQ(second.dy, 1);
    for (int i = 2; i < 10; ++i)
        show.ShakeStep();
    EXPECT_EQ(show.shakeForward, 0);
    EXPECT_EQ(show.shakeBackward, 0);
    ShakeOffset again = show.ShakeStep();
    EXPECT_EQ(again.dx, first.dx);
    EXPECT_EQ(again.dy, first.dy);
}

TEST(DrawingRules, RealPositionsTruncateTowardZero)
{
    const struct {
        double position;
        int pixel;
    } cases[] = {{-0.7, 0}, {799.99, 799}, {2.9, 2}, {-2.9, -2}, {-20, -20}};
    for (auto c : cases)
        EXPECT_EQ(ToCoordinate(c.position), c.pixel) << c.position;
}

TEST(DrawingRules, ImagesAreClippedNotMovedAndEmptySlotsDrawNothing)
{
    SdlVideo video;
    SDL_Surface* screen = MakeDisplaySurface();
    FillScreen(screen, SKY_BLUE);
    SDL_Surface* red = MakeTestImage(50, 50, 255, 0, 0);
    DrawImage(screen, red, 10.9, -20.5);
    SDL_Rect box = FindColour(screen, {255, 0, 0});
    EXPECT_EQ(box.x, 10);
    EXPECT_EQ(box.y, 0);
    EXPECT_EQ(box.w, 50);
    EXPECT_EQ(box.h, 30) << "the top 20 rows are off the display";
    DrawImage(screen, nullptr, 0, 0);
    DrawCentred(screen, nullptr);
    DrawFaded(screen, nullptr, red, 0.5, 0, 0);
    EXPECT_EQ(ColourAt(screen, 700, 500), (Rgb{0, 103, 203}));
    DrawCentred(screen, red);
    box = FindColour(screen, {255, 0, 0});
    EXPECT_EQ(box.x, 10);  // the earlier copy is still there
    EXPECT_EQ(ColourAt(screen, 375, 275), (Rgb{255, 0, 0}));
    EXPECT_EQ(ColourAt(screen, 424, 324), (Rgb{255, 0, 0}));
    EXPECT_EQ(ColourAt(screen, 425, 325), (Rgb{0, 103, 203}));
    SDL_FreeSurface(red);
    SDL_FreeSurface(screen);
}

TEST(DrawingRules, FadedImagesBlendWithTheirScaledAlpha)
{
    SdlVideo video;
    SDL_Surface* screen = MakeDisplaySurface();
    FillScreen(screen, BLACK);
    SDL_Surface* white = MakeTestImage(10, 10, 255, 255, 255);
    SDL_Surface* canvas = MakeCanvas(white);
    DrawFaded(screen, canvas, white, 0.5, 0, 0);
    Rgb blended = ColourAt(screen, 5, 5);
    EXPECT_NEAR(blended.r, 127, 2);
    EXPECT_NEAR(blended.g, 127, 2);
    SDL_FreeSurface(canvas);
    SDL_FreeSurface(white);
    SDL_FreeSurface(screen);
}

TEST(DrawingRules, WindowsHoldFromTheirStartUpToButNotIncludingTheirEnd)
{
    EXPECT_FALSE(InWindow(9.36, 9.37f, 10.66f));
    EXPECT_TRUE(InWindow(static_cast<double>(9.37f), 9.37f, 10.66f));
    EXPECT_TRUE(InWindow(9.3699999, 9.37f, 10.66f)) << "the bound is 9.37 in single precision, just below 9.37";
    EXPECT_TRUE(InWindow(10.659, 9.37f, 10.66f));
    EXPECT_FALSE(InWindow(static_cast<double>(10.66f), 9.37f, 10.66f));
}

}  // namespace
