// The frame's event loop with a scripted application on SDL's dummy drivers,
// its exits, DebugPrint and the window icon's mask.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/debug_print.h"
#include "frame/flip.h"
#include "frame/frame.h"
#include "support/test_support.h"

namespace {

// An application whose Update runs a script, one step per call, and records
// what the frame hands it.
class ScriptedApp : public App {
public:
    std::vector<std::function<bool()>> steps;  // one per Update; the result is Update's
    // The bare pointers, kept without a copy of the keys. The states behind them can change from
    // pass to pass, so look back at these only to see whether they are null and read the keys from
    // `held`.
    std::vector<const Uint8*> keyStates;
    std::vector<std::vector<SDLKey>> held;  // the show's keys held at each Update, while there is a key state
    std::vector<Uint32> elapsed;
    std::vector<std::string> calls;
    bool initResult = true;

    // Returning false does not stop the frame: the call lists expected below have Init right after
    // Attach.
    bool Attach(SDL_Surface*) override
    {
        calls.push_back("Attach");
        return false;
    }
    bool Init() override
    {
        calls.push_back("Init");
        FrameSetActive(true);
        return initResult;
    }
    void Cleanup() override { calls.push_back("Cleanup"); }
    bool Update(Uint32 elapsedMs, const Uint8* keyState) override
    {
        calls.push_back("Update");
        keyStates.push_back(keyState);
        // Added before the null check, so a pass without a key state still gets an empty list and
        // `held[n]` and `keyStates[n]` belong to the same Update.
        held.emplace_back();
        // The fixed order here is the order within each `held` list, so an expected list must name
        // Escape, Space and Return in that order.
        for (SDLKey key : {SDLK_ESCAPE, SDLK_SPACE, SDLK_RETURN}) {
            if (keyState != nullptr && keyState[key] != 0)
                held.back().push_back(key);
        }
        elapsed.push_back(elapsedMs);
        size_t step = keyStates.size() - 1;
        // Past the end of the script Update returns false and the loop ends, so a script of n
        // steps that all return true gives n + 1 Updates: five steps give six.
        return step < steps.size() ? steps[step]() : false;
    }
    bool Draw(SDL_Surface*) override
    {
        calls.push_back("Draw");
        return true;
    }
};

// Only queues the event. The table SDL_GetKeyState gives stays as it was, so a test that wants a
// key to be held must call SetHeld as well.
void PushKey(Uint8 type, SDLKey key)
{
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

// SDL's live key states, as the display's events leave them: a key that is
// down, or up again.
void SetHeld(SDLKey key, bool down)
{
    // SDL hands out its own table, not a copy, so writing through the pointer changes what the
    // next reader sees.
    SDL_GetKeyState(nullptr)[key] = down ? 1 : 0;
}

// `state` is a mask of SDL_APP* flags, and `gain` is 0 when they were lost and 1 when they were
// regained.
void PushActivation(Uint8 state, Uint8 gain)
{
    SDL_Event event{};
    event.type = SDL_ACTIVEEVENT;
    event.active.state = state;
    event.active.gain = gain;
    SDL_PushEvent(&event);
}

// Starts the frame afresh before each test and quits SDL after it. Run takes the list by value, so
// it can append the null that ends the sequence without touching the caller's, and it comes back
// only when the sequence is over and the records are complete.
class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        FrameStartUp();
    }
    void TearDown() override { SDL_Quit(); }
    void Run(std::vector<App*> apps)
    {
        apps.push_back(nullptr);
        FrameRunSequence(apps.data());
    }
};

// A step runs inside its Update, after the keys were recorded, so what step n does shows at Update
// n + 1. Step 0 presses Space with an event and Update 1 sees it; step 2 swaps Space for Return
// with no event at all, and Update 3 still sees the swap.
TEST_F(FrameLoop, KeyStateIsNullUntilTheFirstKeyDownThenAlwaysTheLiveStates)
{
    using Keys = std::vector<SDLKey>;
    ScriptedApp app;
    app.steps = {[] { SetHeld(SDLK_SPACE, true); PushKey(SDL_KEYDOWN, SDLK_SPACE); return true; },
                 [] { return true; },
                 [] { SetHeld(SDLK_SPACE, false); SetHeld(SDLK_RETURN, true); return true; },
                 [] { SetHeld(SDLK_RETURN, false); return true; },
                 [] { return true; }};
    Run({&app});
    ASSERT_EQ(app.keyStates.size(), 6u);
    EXPECT_EQ(app.keyStates[0], nullptr);
    EXPECT_EQ(app.held[1], Keys{SDLK_SPACE});
    EXPECT_EQ(app.held[2], Keys{SDLK_SPACE}) << "held without a new event";
    EXPECT_EQ(app.held[3], Keys{SDLK_RETURN}) << "the live states, read again each pass";
    // Step 3 let Return go, so no key is down here: once a key state has been handed out, it does
    // not go back to null.
    EXPECT_NE(app.keyStates[4], nullptr) << "also while no key is held";
    EXPECT_EQ(app.held[4], Keys{});
}

// A short tap: the key went down and up again between two passes, so SDL's
// states show it up when the pass reads them. It still counts as held for
// that pass (once: the pass after it sees it up), whichever key it is.
TEST_F(FrameLoop, AKeyPressedAndReleasedWithinOnePassIsHeldForThatPass)
{
    using Keys = std::vector<SDLKey>;
    ScriptedApp app;
    // SetHeld is not called in this test, so the live states show every key up throughout; a key
    // in `held` can come only from the key-down events the pass handled.
    app.steps = {[] {
                     PushKey(SDL_KEYDOWN, SDLK_ESCAPE);
                     PushKey(SDL_KEYUP, SDLK_ESCAPE);
                     return true;
                 },
                 [] {
                     // Two taps in the same pass: the second must not replace the first.
                     PushKey(SDL_KEYDOWN, SDLK_SPACE);
                     PushKey(SDL_KEYUP, SDLK_SPACE);
                     PushKey(SDL_KEYDOWN, SDLK_RETURN);
                     PushKey(SDL_KEYUP, SDLK_RETURN);
                     return true;
                 },
                 [] { return true; }};
    Run({&app});
    ASSERT_EQ(app.held.size(), 4u);
    EXPECT_EQ(app.held[1], Keys{SDLK_ESCAPE});
    EXPECT_EQ(app.held[2], (Keys{SDLK_SPACE, SDLK_RETURN}));
    EXPECT_EQ(app.held[3], Keys{}) << "a tap counts for its own pass only";
}

TEST_F(FrameLoop, UpdateFalseEndsTheLoopWithoutDrawingAndCleansUp)
{
    ScriptedApp app;
    app.steps = {[] { return true; }, [] { return false; }};
    Run({&app});
    std::vector<std::string> expected = {"Attach", "Init", "Update", "Draw", "Update", "Cleanup"};
    EXPECT_EQ(app.calls, expected);
    // One more pass after the sequence has ended calls nothing on the application, which is why
    // the call list is compared again.
    EXPECT_EQ(FramePass(app), FramePassResult::Ended) << "the end of the sequence ends the program";
    EXPECT_EQ(app.calls, expected);
}

TEST_F(FrameLoop, QuitEventEndsTheLoopAndLaterApplicationsDoNotRun)
{
    ScriptedApp first, second;
    // The quit is requested during the first Update, and that pass still draws. The next pass ends
    // in Cleanup without an Update, so the other two steps are not reached.
    first.steps = {[] { RequestQuit(); return true; }, [] { return true; }, [] { return true; }};
    Run({&first, &second});
    std::vector<std::string> expected = {"Attach", "Init", "Update", "Draw", "Cleanup"};
    EXPECT_EQ(first.calls, expected) << "the pass after the quit event only handles it";
    EXPECT_TRUE(second.calls.empty());
}

TEST_F(FrameLoop, ActivationWithoutAppActiveChangesNothing)
{
    ScriptedApp app;
    // Both flags are lost here, but SDL_APPACTIVE is not among them. If the frame took this for a
    // lost activation it would wait for a regain that nobody sends, and the test would hang rather
    // than fail.
    app.steps = {[] { PushActivation(SDL_APPINPUTFOCUS | SDL_APPMOUSEFOCUS, 0); return true; },
                 [] { return true; }};
    Run({&app});
    EXPECT_EQ(app.keyStates.size(), 3u) << "updates went on after the focus-only event";
}

TEST_F(FrameLoop, LosingActivationBlocksUntilRegainedAndTheWholePauseIsElapsed)
{
    ScriptedApp app;
    std::thread waker;
    app.steps = {[&] {
                     PushActivation(SDL_APPACTIVE, 0);
                     // The loop blocks this thread while inactive, so the regain has to come from
                     // another one. The loss is queued before that thread starts, which fixes the
                     // order of the two events.
                     waker = std::thread([] {
                         std::this_thread::sleep_for(std::chrono::milliseconds(300));
                         PushActivation(SDL_APPACTIVE, 1);
                     });
                     return true;
                 },
                 [] { return false; }};
    Run({&app});
    // Joined before the ASSERT, which returns from the test on failure; destroying a thread that
    // is still joinable would terminate the program.
    waker.join();
    ASSERT_EQ(app.elapsed.size(), 2u);
    // The bound is 10 ms below the sleep to leave room for clock granularity. There is no upper
    // bound, since a busy machine can lengthen the pause.
    EXPECT_GE(app.elapsed[1], 290u) << "the first update after reactivation gets the whole pause";
}

TEST_F(FrameLoop, ResizeEventIsHarmlessWithoutAGlContext)
{
    ScriptedApp app;
    app.steps = {[] {
                     SDL_Event event{};
                     event.type = SDL_VIDEORESIZE;
                     event.resize.w = 640;
                     // A height of 0 is the extreme case: any width to height ratio would divide
                     // by it.
                     event.resize.h = 0;
                     SDL_PushEvent(&event);
                     return true;
                 },
                 [] { return false; }};
    Run({&app});
    EXPECT_EQ(app.keyStates.size(), 2u);
}

// Runs in the child process of EXPECT_EXIT, without the fixture, so it starts the frame itself.
// Should the frame return instead of exiting, the expectation fails.
void RunAppWhoseInitFails()
{
    FrameStartUp();
    ScriptedApp app;
    app.initResult = false;
    App* apps[] = {&app, nullptr};
    FrameRunSequence(apps);
}

TEST(FrameExit, FailedInitIsFatalWithItsMessage)
{
    EXPECT_EXIT(RunAppWhoseInitFails(), ::testing::ExitedWithCode(1), "^App init failed: ");
}

TEST(FrameExit, ShutDownExitsWithStatusZero)
{
    EXPECT_EXIT(
        {
            FrameStartUp();
            FrameShutDown(new ScriptedApp);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FrameExit, UnusableVideoDriverIsFatalWithItsMessage)
{
    // The body runs in a child process, so the changed environment does not reach the other tests.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "nonesuch", 1);
            FrameStartUp();
        },
        ::testing::ExitedWithCode(1), "^Unable to open SDL: ");
}

// Without a display SDL falls back to a driver that shows nothing; the show
// must not play unseen and end with status 0.
TEST(FrameExit, NoDisplayIsFatalRatherThanAnUnseenShow)
{
#ifdef _WIN32
    GTEST_SKIP() << "On Windows a missing display is an error of SDL 1.2's own (the live tests check its message)";
#endif
    // SDL_VIDEODRIVER must go too, since a driver that shows nothing is accepted when asked for by
    // name. The pattern has no ^, so other output may come before the message.
    EXPECT_EXIT(
        {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("WAYLAND_DISPLAY");
            setenv("DISPLAY", ":99999", 1);
            FrameStartUp();
        },
        ::testing::ExitedWithCode(1), "Unable to open SDL: no display to show the picture on");
}

TEST(FrameExit, ADriverThatShowsNothingIsTakenWhenAskedForByName)
{
#ifdef _WIN32
    GTEST_SKIP() << "SDL 1.2 on Windows has no driver that shows nothing";
#endif
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            FrameStartUp();
            FrameShutDown(new ScriptedApp);
        },
        ::testing::ExitedWithCode(0), "");
}

// Whether a flip waits for the display is SDL's layer's setting; the program
// sets it for the user who has not, and keeps what a user set.
TEST(Flips, TheUsersOwnSettingOfWaitingForTheDisplayIsKept)
{
    constexpr char kSetting[] = "SDL12COMPAT_SYNC_TO_VBLANK";
    const char* before = std::getenv(kSetting);
    // Copied because the pointer from getenv may not outlive the setenv below; afterwards `before`
    // is only compared with null, to tell a variable that was unset from one that was empty.
    const std::string saved = before != nullptr ? before : "";
    setenv(kSetting, "0", 1);
    PrepareFlips();
    const char* after = std::getenv(kSetting);
    EXPECT_STREQ(after != nullptr ? after : "(unset)", "0");
    if (before != nullptr)
        setenv(kSetting, saved.c_str(), 1);
    else
        unsetenv(kSetting);
}

TEST(DebugPrint, WritesOneLineAndCutsLongTextsKeepingTheNewline)
{
    StderrCapture err;
    EXPECT_EQ(DebugPrint("scene: %i, next pos: %f\n", 3, 1.5), 0);
    std::string longText(1000, 'x');
    DebugPrint("Unable to open SDL: %s\n", longText.c_str());
    std::string text = err.Text();
    std::string first = "scene: 3, next pos: 1.500000\n";
    // An ASSERT, because the substr below throws if the text is shorter than the first line.
    ASSERT_EQ(text.substr(0, first.size()), first);
    std::string cut = text.substr(first.size());
    // The line would be 20 + 1000 + 1 = 1021 characters; 254 of them and the newline are left.
    EXPECT_EQ(cut.size(), 255u);
    EXPECT_EQ(cut.back(), '\n');
    EXPECT_EQ(cut.find('\n'), cut.size() - 1);
}

// The 256-byte buffer holds a line of 255 characters, newline included, and
// its end: a line of 256 or more is cut to 254 and the newline.
TEST(DebugPrint, ALineUpToTheBufferIsWholeAndOneLongerIsCut)
{
    constexpr size_t kWholest = 255;  // characters, newline included
    for (size_t length : {kWholest - 1, kWholest, kWholest + 1, kWholest + 2}) {
        const std::string line = std::string(length - 1, 'x') + "\n";
        StderrCapture err;
        DebugPrint("%s", line.c_str());
        // At 256 characters the line is 255 x's and a newline; the cut keeps 254 x's and loses the
        // newline, so one is put back.
        const std::string expected = length <= kWholest ? line : line.substr(0, kWholest - 1) + "\n";
        EXPECT_EQ(err.Text(), expected) << length << " characters";
    }
}

// An 8-bit palette icon whose pixels are red (the key) where `opaque` is false.
SDL_Surface* MakePaletteIcon(int w, int h, const std::vector<bool>& opaque)
{
    SDL_Surface* icon = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0);
    // Entry 0 is the key, entry 1 black, and entry 2 a near red that must still count as opaque,
    // so a loose match on red would fail.
    SDL_Color colours[3] = {{255, 0, 0, 0}, {0, 0, 0, 0}, {250, 10, 10, 0}};
    SDL_SetColors(icon, colours, 0, 3);
    // Rows are `pitch` bytes apart, which can be more than `w`. Opaque pixels alternate between
    // near red at even positions and black at odd ones. `opaque` needs w * h entries.
    for (int i = 0; i < w * h; ++i)
        static_cast<Uint8*>(icon->pixels)[(i / w) * icon->pitch + i % w] = opaque[i] ? (i % 2 ? 1 : 2) : 0;
    return icon;
}

TEST(IconMask, OneBitPerPixelMostSignificantFirstOpaqueWhereNotRed)
{
    SdlVideo video;
    struct Case {
        const char* pattern;     // 16 pixels, 1 opaque, 0 red
        Uint8 bytes[2];
    };
    // In the first pattern the top row is 10000000, or 0x80, and the bottom row 00000001, or 0x01.
    const Case cases[] = {
        {"1000000000000001", {0x80, 0x01}},
        {"0000000110000000", {0x01, 0x80}},
        {"1111111111111111", {0xFF, 0xFF}},
        {"0000000000000000", {0x00, 0x00}},
        {"1010101001010101", {0xAA, 0x55}},
    };
    for (const Case& c : cases) {
        std::vector<bool> opaque;
        for (const char* p = c.pattern; *p; ++p)
            opaque.push_back(*p == '1');
        SDL_Surface* icon = MakePaletteIcon(8, 2, opaque);  // two rows of eight
        Uint8* mask = BuildIconMask(icon);
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(mask[0], c.bytes[0]) << c.pattern;
        EXPECT_EQ(mask[1], c.bytes[1]) << c.pattern;
        // The mask belongs to the caller and is released with free, the icon with SDL_FreeSurface.
        free(mask);
        SDL_FreeSurface(icon);
    }
}

TEST(IconMask, RefusesIconsItCannotMaskWithTheirMessages)
{
    SdlVideo video;
    struct Case {
        SDL_Surface* icon;
        const char* message;
    };
    // Each icon breaks one rule only: the first has a palette but is 12 wide, the second is 16
    // wide but has 24-bit pixels and no palette.
    const Case cases[] = {
        {MakePaletteIcon(12, 2, std::vector<bool>(24, true)), "Icon width must be a multiple of 8\n"},
        {SDL_CreateRGBSurface(SDL_SWSURFACE, 16, 16, 24, 0xFF, 0xFF00, 0xFF0000, 0), "Icon file must have a palette.\n"},
    };
    for (const Case& c : cases) {
        StderrCapture err;
        EXPECT_EQ(BuildIconMask(c.icon), nullptr);
        EXPECT_EQ(err.Text(), c.message);
        SDL_FreeSurface(c.icon);
    }
}

TEST(IconMask, TheEmbeddedIconLoadsWithATransparentBackground)
{
    SdlVideo video;
    StderrCapture err;
    SDL_Surface* icon = LoadWindowIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(err.Text(), "");
    Uint8* mask = BuildIconMask(icon);
    ASSERT_NE(mask, nullptr);
    // The highest bit of the first byte is the pixel at column 0, row 0.
    EXPECT_EQ(mask[0] & 0x80, 0) << "the top-left corner is background";
    int opaque = 0;
    // A 48 by 48 icon at one bit per pixel takes 288 bytes.
    for (int i = 0; i < 48 * 48 / 8; ++i)
        opaque += __builtin_popcount(mask[i]);
    // Here 288 is a number of pixels, an eighth of the icon's 2304.
    EXPECT_GT(opaque, 48 * 48 / 8) << "the motif covers a good part of the icon";
    EXPECT_LT(opaque, 48 * 48) << "and leaves background around it";
    free(mask);
}

}  // namespace
