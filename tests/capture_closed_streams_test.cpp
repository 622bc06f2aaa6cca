// The capture tool started with standard error closed, or a pipe whose reader
// has gone: a progress line, due while it is held still, does not go into the
// picture it writes (a file opened then would take the closed descriptor's
// number), and one that nobody reads does not end the tool.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

// `vornak-capture --at 100 --out still.png 2>&1 | head -c1`: the reader takes
// a byte of the first progress line and goes. The tool's last progress line
// cannot be written; it still writes the picture and ends with status 0
// (SIGPIPE ended it with status 141, the picture unwritten).
TEST(CaptureClosedStreams, WithStandardErrorAPipeWhoseReaderHasGoneItStillWritesThePicture)
{
    TempDir out, tmp, pipes;
    const std::string pipe = pipes / "err";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    Launch launch{{"--at", "100", "--out", "still.png"}, out.path(), tmp.path()};
    launch.stderrPath = pipe;
    ToolProcess tool(launch);
    ASSERT_TRUE(WaitUntil([&] { return !tool.running() || ProcessorSeconds(tool.pid()) > 0; }, kStartSeconds));
    ASSERT_TRUE(tool.running()) << "the tool ended before it could be held: " << Describe(tool.end());
    kill(tool.pid(), SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(kHeldMs));
    kill(tool.pid(), SIGCONT);
    pollfd line = {reader, POLLIN, 0};
    char byte = 0;
    const bool read = poll(&line, 1, static_cast<int>(kRunSeconds * 1000)) == 1 && ::read(reader, &byte, 1) == 1;
    close(reader);
    ASSERT_TRUE(tool.Wait(kRunSeconds));
    EXPECT_TRUE(read) << "no progress line came";
    EXPECT_EQ(Describe(tool.end()), "exit status 0");
    EXPECT_TRUE(IsWholeScreenPng(out / "still.png"));
}

}  // namespace
