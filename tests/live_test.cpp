// The real program end to end: under its own Xvfb server (800 x 600, the size
// the full-screen picture is scaled to) with SDL's dummy audio driver.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/live_rig.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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
    int status = WaitFor(program_, 5000ms);
    Release("Escape");
    EXPECT_EQ(status, 0);
    EXPECT_LT(Clock::now() - pressed, 1000ms);
}

TEST_F(Live, ReturnWritesTheSceneAndMusicTime)
{
    StartShow();
    std::this_thread::sleep_for(300ms);
    Hold("Return");
    std::this_thread::sleep_for(300ms);
    Release("Return");
    Hold("Escape");
    EXPECT_EQ(WaitFor(program_, 5000ms), 0);
    Release("Escape");
    std::string text = Diagnostics();
    EXPECT_EQ(text.rfind("scene: 0, next pos: ", 0), 0u) << text;
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(Live, PlaysToItsEndByItself)
{
    StartShow();
    auto start = Clock::now();  // the window is up, the track has just started
    int status = WaitFor(program_, 300000ms);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(seconds, 263.0, 3.0) << "the show ends with the track";
    EXPECT_EQ(Diagnostics(), "");
}

TEST(LiveWithoutVideo, UnusableVideoDriverIsFatal)
{
    std::string err = "/tmp/vornak-novideo-" + std::to_string(getpid()) + ".err";
    pid_t pid = Spawn({VORNAK_BINARY}, {"SDL_VIDEODRIVER=nonesuch", "SDL_AUDIODRIVER=dummy"}, err);
    EXPECT_EQ(WaitFor(pid, 10000ms), 1);
    EXPECT_EQ(ReadFile(err).rfind("Unable to open SDL: ", 0), 0u) << ReadFile(err);
    unlink(err.c_str());
}

}  // namespace
