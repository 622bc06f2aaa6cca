// The capture tool started with standard error closed: a progress line, due
// while it is held still, does not go into the picture it writes (a file
// opened then would take the closed descriptor's number).
// Needs Linux: the capture tool is Linux's (fork, memfd, prctl, O_TMPFILE, /proc/self/fd).
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "harness/process_tree.h"
#include "support/capture_runs.h"

namespace {

constexpr double kStartSeconds = 120;  // until the tool is at work
constexpr double kRunSeconds = 300;    // a whole run that is meant to end by itself
constexpr int kHeldMs = 1500;          // a run held still: longer than the progress bar's wait of 1 s

TEST(CaptureClosedStreams, WithStandardErrorClosedItsLinesStayOutOfThePicture)
{
    TempDir out, tmp;
    Launch launch{{"--at", "100", "--out", "still.png"}, out.path(), tmp.path()};
    launch.stderrClosed = true;
    ToolProcess tool(launch);
    // Held still for longer than the progress bar waits, so that a line of
    // it is due on any machine, however fast.
    ASSERT_TRUE(WaitUntil([&] { return !tool.running() || ProcessorSeconds(tool.pid()) > 0; }, kStartSeconds));
    ASSERT_TRUE(tool.running()) << "the tool ended before it could be held: " << Describe(tool.end());
    kill(tool.pid(), SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(kHeldMs));
    kill(tool.pid(), SIGCONT);
    ASSERT_TRUE(tool.Wait(kRunSeconds));
    EXPECT_EQ(Describe(tool.end()), "exit status 0");
    EXPECT_TRUE(IsWholeScreenPng(out / "still.png"));
}

}  // namespace
