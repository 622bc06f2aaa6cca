// The capture tool started with standard error closed, or a pipe whose reader
// has gone: a progress line, due while it is held still, does not go into the
// picture it writes (a file opened then would take the closed descriptor's
// number), and one that nobody reads does not end the tool.
// Needs Linux: the capture tool is Linux's (fork, memfd, prctl, O_TMPFILE, /proc/self/fd).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "harness/process_tree.h"
#include "support/capture_runs.h"

namespace {

constexpr double kStartSeconds = 120;  // until the tool is at work
constexpr double kRunSeconds = 300;    // a whole run that is meant to end by itself
constexpr int kHeldMs = 1500;          // a run held still: longer than the progress bar's wait of 1 s

// The still at 100 s, the tool held still once at work for longer than the
// progress bar waits, so that a line of it is due on any machine, however
// fast; `resumed` runs once it goes on again. The picture must be written
// whole and the tool end with status 0.
void WritesTheStillHeldOnce(Launch launch, const std::function<void()>& resumed = [] {})
{
    TempDir out, tmp;
    launch.args = {"--at", "100", "--out", "still.png"};
    launch.folder = out.path();
    launch.tmpdir = tmp.path();
    ToolProcess tool(launch);
    ASSERT_TRUE(WaitUntil([&] { return !tool.running() || ProcessorSeconds(tool.pid()) > 0; }, kStartSeconds));
    ASSERT_TRUE(tool.running()) << "the tool ended before it could be held: " << Describe(tool.end());
    kill(tool.pid(), SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(kHeldMs));
    kill(tool.pid(), SIGCONT);
    resumed();
    ASSERT_TRUE(tool.Wait(kRunSeconds));
    EXPECT_EQ(Describe(tool.end()), "exit status 0");
    EXPECT_TRUE(IsWholeScreenPng(out / "still.png"));
}

TEST(CaptureClosedStreams, WithStandardErrorClosedItsLinesStayOutOfThePicture)
{
    Launch launch;
    launch.stderrClosed = true;
    WritesTheStillHeldOnce(launch);
}

// `vornak-capture --at 100 --out still.png 2>&1 | head -c1`: the reader takes
// a byte of the first progress line and goes. The tool's last progress line
// cannot be written; it still writes the picture and ends with status 0
// (SIGPIPE ended it with status 141, the picture unwritten).
TEST(CaptureClosedStreams, WithStandardErrorAPipeWhoseReaderHasGoneItStillWritesThePicture)
{
    TempDir pipes;
    const std::string pipe = pipes / "err";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    Launch launch;
    launch.stderrPath = pipe;
    bool read = false;
    WritesTheStillHeldOnce(launch, [&] {
        pollfd line = {reader, POLLIN, 0};
        char byte = 0;
        read = poll(&line, 1, static_cast<int>(kRunSeconds * 1000)) == 1 && ::read(reader, &byte, 1) == 1;
        close(reader);
    });
    EXPECT_TRUE(read) << "no progress line came";
}

}  // namespace
