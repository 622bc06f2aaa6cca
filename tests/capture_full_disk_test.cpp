// The capture tool on a full disk: a write that fails leaves no partial file
// under an output's name and nothing in TMPDIR, and the tool says what failed
// in its last line and exits with status 1. The disk's room is a file-size
// limit on the tool's process.
// Needs Linux: the capture tool is Linux's (fork, memfd, prctl, O_TMPFILE, /proc/self/fd).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "support/capture_runs.h"

namespace {

constexpr double kRunSeconds = 300;  // a whole run that is meant to end by itself

struct FullDiskCase {
    const char* what;
    std::vector<std::string> args;
    long long room;       // bytes a file may take
    std::string said;     // in the tool's last line
};

TEST(CaptureFullDisk, AFailedWriteLeavesNoPartialFile)
{
    const std::string tooLarge = std::strerror(EFBIG);
    // The video's room holds the track (4.8 MB, in memory) but not the video.
    const FullDiskCase cases[] = {
        {"still", {"--at", "33.5", "--out", "still.png"}, 16384, "still.png: " + tooLarge},
        {"sheet", {"--sheet", "sheet.png", "--fps", "5"}, 16384, "sheet.png: " + tooLarge},
        {"frames", {"--frames", "frames", "--from", "1", "--to", "1.2", "--fps", "10"}, 16384,
         "frames/frame-000010.png: " + tooLarge},
        {"video", {"--video", "show.mp4", "--fps", "2"}, 4800 * 1024, "ffmpeg"},
    };
    bool haveFfmpeg = HaveFfmpeg();
    for (const FullDiskCase& c : cases) {
        if (c.args[0] == "--video" && !haveFfmpeg) {
            ADD_FAILURE() << c.what << ": ffmpeg is not installed (sh tools/setup.sh installs it)";
            continue;
        }
        SCOPED_TRACE(c.what);
        TempDir out, tmp;
        std::vector<std::string> args = c.args;
        args.push_back("--quiet");
        Launch launch{args, out.path(), tmp.path()};
        launch.fileSizeLimit = c.room;
        ToolProcess tool(launch);
        ASSERT_TRUE(tool.Wait(kRunSeconds));
        EXPECT_EQ(Describe(tool.end()), "exit status 1") << tool.Err();
        std::string err = tool.Err();
        std::string last = err.substr(err.rfind('\n', err.size() - 2) + 1);
        EXPECT_EQ(last.rfind("vornak-capture: ", 0), 0u) << err;
        EXPECT_NE(last.find(c.said), std::string::npos) << err;
        std::set<std::string> left = Entries(out.path());
        left.erase("frames");  // the folder --frames makes, empty
        EXPECT_EQ(left, std::set<std::string>()) << "left:" << Shown(left);
        EXPECT_EQ(Entries(tmp.path()), std::set<std::string>()) << "left in TMPDIR:" << Shown(Entries(tmp.path()));
    }
}

}  // namespace
