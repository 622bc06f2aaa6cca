// The real frame and show under Xvfb when parts are missing or broken, without
// a sound card, run after run, and Escape in every scene. The testbed is the
// program with a resource table that breaks chosen entries and a chosen first
// scene; everything else is the program itself.
// Needs Linux: the Linux program under Xvfb as POSIX processes (Windows': tests/windows/live_test.sh).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "show/show.h"
#include "support/live_rig.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Bounds that tell "ends at once" from "plays on", wide enough for a shared,
// loaded machine; how fast Escape acts is measured by make bench, not here.
// The testbed starts its scene at music time 0 and every scene ends at 31 s
// or later: an Escape that is ignored leaves the show playing for half a
// minute more. On a machine at load 20 Escape took 4 s to end the process.
// From Escape going down to the end of the show's loop: the program's own reaction.
constexpr double kReactionLimitMs = 5000;
// From Escape going down to the end of the process, shutting SDL down included.
constexpr auto kExitLimit = 10000ms;
#if defined(__SANITIZE_ADDRESS__)
// Sanitized frames and the leak checker's scan of the heap at exit make times
// meaningless; the exits themselves are still checked.
constexpr bool kTimed = false;
#else
constexpr bool kTimed = true;
#endif
constexpr auto kRaceLimit = 60000ms;  // holding Space through every scene
constexpr auto kQuitLimit = 20000ms;  // longer is a hang; how fast Escape acts is checked apart

class LiveFaults : public LiveRig {
protected:
    void StartTestbed(const std::vector<std::string>& env) { StartShow(VORNAK_TESTBED, env); }

    // Holds a key until the program ends; its exit status.
    int HoldUntilExit(const std::string& key, std::chrono::milliseconds limit)
    {
        Hold(key);
        int status = WaitFor(program_, limit);
        Release(key);
        return status;
    }

    // Holds Return for a moment: the show writes the scene and the music time.
    void AskForPosition()
    {
        Hold("Return");
        std::this_thread::sleep_for(150ms);
        Release("Return");
        std::this_thread::sleep_for(100ms);
    }
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.rfind(start, 0) == 0;
}

// The testbed's timing file: event -> milliseconds of the monotonic clock.
std::map<std::string, double> Timing(const std::string& path)
{
    std::map<std::string, double> at;
    std::stringstream in(ReadFile(path));
    std::string event;
    double ms = 0;
    while (in >> event >> ms)
        at[event] = ms;
    return at;
}

double MonotonicMs(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

// Standard error after every image entry was broken: the icon's message, and
// the PNG decoder library's own error lines, which are not the program's.
void ExpectOnlyTheIconMessage(const std::string& diagnostics)
{
    int iconLines = 0;
    for (const std::string& line : Lines(diagnostics)) {
        if (StartsWith(line, "Unable to load icon: "))
            ++iconLines;
        else
            EXPECT_TRUE(StartsWith(line, "libpng error: ")) << line;
    }
    EXPECT_EQ(iconLines, 1) << diagnostics;
}

TEST_F(LiveFaults, EveryImageMissingTheShowRacesThroughEverySceneWithSpaceHeld)
{
    StartTestbed({"VORNAK_TESTBED_FAULTS=images=missing"});
    EXPECT_EQ(HoldUntilExit("space", kRaceLimit), 0);
    std::vector<std::string> lines = Lines(Diagnostics());
    ASSERT_EQ(lines.size(), 1u) << Diagnostics();
    EXPECT_TRUE(StartsWith(lines[0], "Unable to load icon: ")) << lines[0];
}

TEST_F(LiveFaults, EveryImageBrokenTheShowRacesThroughEverySceneWithSpaceHeld)
{
    StartTestbed({"VORNAK_TESTBED_FAULTS=images=truncated"});
    EXPECT_EQ(HoldUntilExit("space", kRaceLimit), 0);
    ExpectOnlyTheIconMessage(Diagnostics());
}

// Stream 0: scene 0 lasts however long the show runs, and both keys still work.
TEST_F(LiveFaults, BrokenTrackSceneZeroLastsUntilSpace)
{
    StartTestbed({"VORNAK_TESTBED_FAULTS=IDR_MUSIC=garbled-header"});
    std::this_thread::sleep_for(2000ms);
    ASSERT_EQ(WaitFor(program_, 0ms), -1) << "the show is still running";
    AskForPosition();
    std::vector<std::string> lines = Lines(Diagnostics());
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
        EXPECT_TRUE(StartsWith(line, "scene: 0, next pos: -")) << line;
    EXPECT_EQ(HoldUntilExit("space", kRaceLimit), 0);
}

TEST_F(LiveFaults, MissingTrackEscapeStillEndsTheShow)
{
    StartTestbed({"VORNAK_TESTBED_FAULTS=IDR_MUSIC=missing"});
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(WaitFor(program_, 0ms), -1) << "the show is still running";
    EXPECT_EQ(HoldUntilExit("Escape", kQuitLimit), 0);
    EXPECT_EQ(Diagnostics(), "");
}

// No audio device: one line says so, and the track plays into a silent sink at
// the speed of the wall clock: it has run for most of the two seconds waited
// after the window appeared, and no longer than the program has existed.
TEST_F(LiveFaults, NoAudioDevicePlaysSilentlyInRealTime)
{
    auto spawned = Clock::now();  // before the program, so before its track
    StartShow(VORNAK_BINARY, {"SDL_AUDIODRIVER=nonesuch"});
    std::this_thread::sleep_for(2000ms);
    AskForPosition();
    double elapsed = std::chrono::duration<double>(Clock::now() - spawned).count();
    EXPECT_EQ(HoldUntilExit("Escape", kQuitLimit), 0);
    std::vector<std::string> lines = Lines(Diagnostics());
    ASSERT_GE(lines.size(), 2u) << Diagnostics();
    EXPECT_EQ(lines[0], "No audio output device: playing silently");
    double position = -1;
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "scene: 0, next pos: %lf", &position), 1) << lines[1];
    EXPECT_GT(position, 1.0) << "the clock runs without a device";
    EXPECT_LT(position, elapsed) << "and no faster than the wall clock";
}

// The leak checker (in the sanitized build) or the exit status and standard
// error (in every build) see each of ten runs in a row end clean.
TEST_F(LiveFaults, TenRunsWithSpaceHeldEachEndCleanly)
{
    for (int run = 1; run <= 10; ++run) {
        StartShow();
        EXPECT_EQ(HoldUntilExit("space", kRaceLimit), 0) << "run " << run;
        EXPECT_EQ(Diagnostics(), "") << "run " << run;
    }
}

// The seed of a test's random choices: VORNAK_TEST_SEED when set (to repeat a
// run), else a fresh one. Every failure of the test names it.
unsigned TestSeed()
{
    const char* chosen = std::getenv("VORNAK_TEST_SEED");
    return chosen != nullptr ? static_cast<unsigned>(std::strtoul(chosen, nullptr, 10)) : std::random_device{}();
}

// Escape held at a random moment of a scene ends the program at once, with
// status 0: each scene once, and five more chosen at random.
TEST_F(LiveFaults, EscapeAtARandomMomentOfEverySceneEndsTheProgramAtOnce)
{
    const unsigned seed = TestSeed();
    SCOPED_TRACE("random choices from VORNAK_TEST_SEED=" + std::to_string(seed));
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 random(seed);
    std::vector<int> scenes;
    for (int scene = 0; scene < kSceneCount; ++scene)
        scenes.push_back(scene);
    for (int extra = 0; extra < 5; ++extra)
        scenes.push_back(std::uniform_int_distribution<int>(0, kSceneCount - 1)(random));
    double slowestReaction = 0;
    std::chrono::milliseconds slowestExit{0};
    const std::string timing = "/tmp/vornak-escape-" + std::to_string(getpid()) + ".txt";
    for (int scene : scenes) {
        unlink(timing.c_str());
        StartTestbed({"VORNAK_TESTBED_SCENE=" + std::to_string(scene), "VORNAK_TESTBED_TIMING=" + timing});
        auto delay = std::chrono::milliseconds(std::uniform_int_distribution<int>(300, 1500)(random));
        std::this_thread::sleep_for(delay);
        ASSERT_EQ(WaitFor(program_, 0ms), -1) << "scene " << scene << ": still running before Escape";
        Hold("Escape");
        auto pressed = Clock::now();
        int status = WaitFor(program_, kQuitLimit);
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed);
        Release("Escape");
        EXPECT_EQ(status, 0) << "scene " << scene;
        std::map<std::string, double> at = Timing(timing);
        ASSERT_EQ(at.count("escape-seen") + at.count("loop-ended"), 2u) << "scene " << scene;
        double reactionMs = at["loop-ended"] - MonotonicMs(pressed);
        if (kTimed) {
            EXPECT_LT(reactionMs, kReactionLimitMs) << "scene " << scene << ", Escape after " << delay.count() << " ms";
            EXPECT_LT(took, kExitLimit) << "scene " << scene << ", Escape after " << delay.count() << " ms";
        }
        EXPECT_EQ(Diagnostics(), "") << "scene " << scene;
        slowestReaction = std::max(slowestReaction, reactionMs);
        slowestExit = std::max(slowestExit, took);
    }
    unlink(timing.c_str());
    RecordProperty("slowest_reaction_ms", static_cast<int>(slowestReaction));
    RecordProperty("slowest_exit_ms", static_cast<int>(slowestExit.count()));
    std::printf("slowest reaction %.1f ms, slowest exit %lld ms\n", slowestReaction,
                static_cast<long long>(slowestExit.count()));
}

}  // namespace
