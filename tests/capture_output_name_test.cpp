// The capture tool's video name is always a file name: not an option to
// ffmpeg, not its standard output, not its file protocol with another name.
// Needs Linux: the capture tool is Linux's (fork, memfd, prctl, O_TMPFILE, /proc/self/fd).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/capture_runs.h"

namespace {

constexpr double kRunSeconds = 300;  // a whole run that is meant to end by itself

TEST(CaptureOutputName, AVideoNameIsAlwaysAFileName)
{
    if (!HaveFfmpeg())
        FAIL() << "ffmpeg is not installed (sh tools/setup.sh installs it)";
    // An option to ffmpeg, its standard output, its file protocol with another name.
    for (const std::string name : {"-draft.mp4", "pipe:1", "file:clip.mp4"}) {
        SCOPED_TRACE(name);
        TempDir out, tmp;
        ToolProcess tool({{"--video", name, "--to", "0.5", "--fps", "10", "--quiet"}, out.path(), tmp.path()});
        ASSERT_TRUE(tool.Wait(kRunSeconds));
        EXPECT_EQ(Describe(tool.end()), "exit status 0") << tool.Err();
        EXPECT_EQ(tool.Out(), "") << "the video went to standard output";
        EXPECT_EQ(Entries(out.path()), std::set<std::string>{name});
        EXPECT_EQ(ProbeVideo(out.path() / name), "h264,800,600\n");
    }
}

}  // namespace
