// The capture tool's progress bar: frames, share done, rate and time left,
// and silence for short runs and when asked to be quiet.
// Needs Linux: the capture tool is Linux's (fork, memfd, prctl, O_TMPFILE, /proc/self/fd).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "programs/capture/progress.h"

namespace {

TEST(CaptureProgress, LineShowsFramesPercentageRateAndTimeLeft)
{
    std::string line = ProgressLine(1200, 15780, 3.0);
    EXPECT_NE(line.find("[#...................]"), std::string::npos) << line;
    EXPECT_NE(line.find("1200/15780 frames"), std::string::npos) << line;
    EXPECT_NE(line.find("7.6%"), std::string::npos) << line;
    EXPECT_NE(line.find("400 fps"), std::string::npos) << line;
    EXPECT_NE(line.find("0:36 left"), std::string::npos) << line;  // 14580 frames at 400 fps

    std::string done = ProgressLine(15780, 15780, 20.0);
    EXPECT_NE(done.find("[####################]"), std::string::npos) << done;
    EXPECT_NE(done.find("100.0%"), std::string::npos) << done;
    EXPECT_NE(done.find("0:00 left"), std::string::npos) << done;
    EXPECT_NE(ProgressLine(90000, 100000, 60.0).find("0:07 left"), std::string::npos);
    EXPECT_NE(ProgressLine(1000, 100000, 1.0).find("1:39 left"), std::string::npos);
}

TEST(CaptureProgress, StaysSilentForShortRunsAndWhenQuiet)
{
    for (bool quiet : {false, true}) {
        FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        Progress progress(100, quiet, out);
        for (int done = 1; done <= 100; ++done)
            progress.Update(done);
        progress.Finish();
        EXPECT_EQ(std::ftell(out), 0L) << (quiet ? "quiet" : "under a second");
        std::fclose(out);
    }
}

}  // namespace
