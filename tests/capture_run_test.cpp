// The capture tool's --run mode, which the benchmarks time the whole show
// with: every frame of the range drawn, nothing written.
// Needs Linux: the capture tool is Linux's (fork, memfd, prctl, O_TMPFILE, /proc/self/fd).
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "programs/capture/capture.h"
#include "programs/capture/options.h"

namespace {

// The entries of a folder other than . and ..
int EntriesIn(const std::string& dir)
{
    int count = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            count += name != "." && name != "..";
        }
        closedir(d);
    }
    return count;
}

}  // namespace

TEST(CaptureRun, IsAModeOfItsOwnThatTakesARange)
{
    ParsedOptions plain = ParseCaptureArguments({"--run"});
    EXPECT_EQ(plain.error, "");
    EXPECT_EQ(plain.options.mode, CaptureMode::Run);

    ParsedOptions ranged = ParseCaptureArguments({"--from", "2", "--run", "--to", "3.5", "--quiet", "--fps", "25"});
    EXPECT_EQ(ranged.error, "");
    EXPECT_EQ(ranged.options.mode, CaptureMode::Run);
    EXPECT_EQ(ranged.options.from, 2.0);
    EXPECT_EQ(ranged.options.to, 3.5);
    EXPECT_EQ(ranged.options.fps, 25);
}

TEST(CaptureRun, RefusesToBeCombinedWithAnotherModeOrAnOutput)
{
    const std::vector<std::vector<std::string>> bad = {
        {"--run", "--run"},
        {"--run", "--sheet", "s.png"},
        {"--video", "v.mp4", "--run"},
        {"--run", "--out", "f.png"},
        {"--run", "--from", "5", "--to", "4"},
    };
    for (const std::vector<std::string>& args : bad) {
        std::string line;
        for (const std::string& a : args)
            line += a + " ";
        ParsedOptions parsed = ParseCaptureArguments(args);
        EXPECT_NE(parsed.error, "") << line;
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << line;
    }
}

TEST(CaptureRun, DrawsTheRangeAndLeavesNoFileBehind)
{
    char name[] = "/tmp/vornak-run-XXXXXX";
    std::string dir = mkdtemp(name);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    CaptureOptions o;
    o.mode = CaptureMode::Run;
    o.to = 0.5;
    o.quiet = true;
    int status = RunCapture(o);
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(status, kCaptureOk);
    EXPECT_EQ(EntriesIn(dir), 0);
    rmdir(dir.c_str());

    o.to = 1e6;  // past the end of the show
    EXPECT_EQ(RunCapture(o), kCaptureBadArguments);
}
