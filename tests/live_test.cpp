// The real program end to end: under its own Xvfb server (800 x 600, the size
// the full-screen picture is scaled to) with SDL's dummy audio driver, which
// the program takes as "plays to no one": the show then keeps the steady
// clock's time on its silent sink, whatever the load of the machine.
// Needs Linux: the Linux program under Xvfb as POSIX processes (Windows': tests/windows/live_test.sh).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "show/schedule.h"
#include "support/live_rig.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Time bounds that hold on a loaded machine (they tell a fault from a slow
// machine, not a fast program from a slow one; speed is make bench's).
// Escape held 0.5 s into scene 0, which lasts 31 s: ignored, it would leave
// the show playing for half a minute more. Observed: 4 s at load 20.
constexpr auto kEscapeLimit = 10000ms;
// The whole show: its music time is the steady clock's since its track
// started, so it ends 263 s after that. A start and a last frame on a machine
// at load 20 take seconds, not a minute; a show that runs on (or twice its
// length) goes past this.
constexpr double kShowLatenessSeconds = 90;

class Live : public LiveRig {};

TEST_F(Live, HoldingSpaceRacesThroughEveryScene)
{
    StartShow();
    Hold("space");
    int status = WaitFor(program_, 30000ms);
    Release("space");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Diagnostics(), "");
}

TEST_F(Live, EscapeEndsTheShowAtOnce)
{
    StartShow();
    std::this_thread::sleep_for(500ms);
    Hold("Escape");
    auto pressed = Clock::now();
    int status = WaitFor(program_, kEscapeLimit);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed);
    Release("Escape");
    EXPECT_EQ(status, 0) << "still running " << took.count() << " ms after Escape";
    RecordProperty("escape_to_exit_ms", static_cast<int>(took.count()));
}

// A tap of Escape, press and release as one xdotool command, from the
// shortest to a few frames long: a press and release between two reads of
// the keys (one frame) was lost about half the time.
TEST_F(Live, ATapOfEscapeOfAnyLengthEndsTheShow)
{
    constexpr int kTaps = 20;
    for (int tap = 0; tap < kTaps; ++tap) {
        const int heldMs = tap % 5 * 10;  // 0 to 40 ms between press and release
        // xdotool waits half its delay after the press and half after the release.
        SCOPED_TRACE("tap " + std::to_string(tap + 1) + " of " + std::to_string(kTaps) + ", " +
                     std::to_string(heldMs) + " ms");
        StartShow();
        std::this_thread::sleep_for(std::chrono::milliseconds(200 + 37 * tap));
        Xdo("key --delay " + std::to_string(2 * heldMs) + " Escape");
        const int status = WaitFor(program_, kEscapeLimit);
        ASSERT_EQ(status, 0) << "the show went on after the tap";
    }
}

TEST_F(Live, ReturnWritesTheSceneAndMusicTime)
{
    StartShow();
    std::this_thread::sleep_for(300ms);
    Hold("Return");
    std::this_thread::sleep_for(300ms);
    Release("Return");
    Hold("Escape");
    EXPECT_EQ(WaitFor(program_, kEscapeLimit), 0);
    Release("Escape");
    std::string text = Diagnostics();
    EXPECT_EQ(text.rfind("scene: 0, next pos: ", 0), 0u) << text;
    EXPECT_EQ(text.back(), '\n');
}

// The show ends by itself with the track, with status 0 and nothing said: not
// before the track has played to its end (counted from before the program was
// started, which is before its track started), and not long after.
TEST_F(Live, PlaysToItsEndByItself)
{
    const double showSeconds = ShowEndSeconds();
    const auto spawned = Clock::now();
    StartShow();
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::duration<double>(showSeconds + kShowLatenessSeconds) - (Clock::now() - spawned));
    int status = WaitFor(program_, limit);
    double seconds = std::chrono::duration<double>(Clock::now() - spawned).count();
    ASSERT_NE(status, -1) << "still playing " << seconds << " s after it was started";
    EXPECT_EQ(status, 0);
    EXPECT_GE(seconds, showSeconds) << "the show ended before its track";
    EXPECT_EQ(Diagnostics(), "");
    RecordProperty("start_to_end_s", static_cast<int>(seconds));
}

TEST(LiveWithoutVideo, UnusableVideoDriverIsFatal)
{
    std::string err = "/tmp/vornak-novideo-" + std::to_string(getpid()) + ".err";
    ProcessSpec spec;
    spec.argv = {VORNAK_BINARY};
    spec.env = {"SDL_VIDEODRIVER=nonesuch", "SDL_AUDIODRIVER=dummy"};
    spec.stderrPath = err;
    pid_t pid = Spawn(spec);
    EXPECT_EQ(WaitFor(pid, 10000ms), 1);
    EXPECT_EQ(ReadFile(err).rfind("Unable to open SDL: ", 0), 0u) << ReadFile(err);
    unlink(err.c_str());
}

}  // namespace
