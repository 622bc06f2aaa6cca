// The capture tool stopped from outside, as a user would: by a signal (to the
// tool, or to its whole process group as Ctrl-C at a terminal sends it) it
// exits with 128 plus the signal and leaves no partial output, no temporary
// file and no encoder running; killed outright, its encoder dies with it and
// no track is left behind.
// Needs Linux: the capture tool is Linux's (fork, memfd, prctl, O_TMPFILE, /proc/self/fd).
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "harness/process_tree.h"
#include "show/schedule.h"
#include "support/capture_runs.h"

namespace {

namespace fs = std::filesystem;

// Generous limits: a hang breaks them, a busy machine does not.
constexpr double kStartSeconds = 120;  // until the tool is at work
constexpr double kEndSeconds = 60;     // from a signal to the end of a process
constexpr size_t kFrameBytes = 800 * 600 * 3;  // one frame as ffmpeg takes it
constexpr size_t kFramesBeforeStop = 20;       // frames handed to ffmpeg before a video is stopped
constexpr double kDrawingSeconds = 0.5;        // processor time a still or a sheet has run before it is stopped

pid_t EncoderOf(pid_t tool)
{
    for (pid_t child : ChildrenOf(tool)) {
        if (CommandName(child) == "ffmpeg")
            return child;
    }
    return -1;
}

// True when this process still has `pid` as a child, ended or not.
bool IsOurChild(pid_t pid)
{
    const std::vector<pid_t> children = ChildrenOf(getpid());
    return std::find(children.begin(), children.end(), pid) != children.end();
}

// What shows that a run is at work, well past its start.
enum class AtWork {
    Drawing,    // it has used some processor time
    Encoding,   // ffmpeg runs and has been handed frames
    Writing,    // the first numbered frame is written
};

struct StopCase {
    const char* what;
    std::vector<std::string> args;
    int signal;
    AtWork atWork;
    bool toGroup = false;  // to the tool's whole process group, as Ctrl-C at a terminal: ffmpeg gets it too
};

bool IsAtWork(ToolProcess& tool, AtWork atWork, const TempDir& out)
{
    switch (atWork) {
    case AtWork::Drawing: return ProcessorSeconds(tool.pid()) >= kDrawingSeconds;
    case AtWork::Encoding:
        return EncoderOf(tool.pid()) > 0 && BytesWritten(tool.pid()) > kFramesBeforeStop * kFrameBytes;
    case AtWork::Writing: return fs::exists(out / "frames/frame-000000.png");
    }
    return false;
}

TEST(CaptureInterrupt, StoppedBySignalsItLeavesNothingHalfDoneAndExitsWith128PlusTheSignal)
{
    // A still a second before the show's end: far more than half a second of
    // drawing at 240 frames a second, on any machine.
    const std::string lateStill = std::to_string(static_cast<int>(ShowEndSeconds()) - 1);
    const StopCase cases[] = {
        {"video, Ctrl-C", {"--video", "show.mp4", "--fps", "25"}, SIGINT, AtWork::Encoding, true},
        {"video, SIGINT", {"--video", "show.mp4", "--fps", "25"}, SIGINT, AtWork::Encoding},
        {"video, SIGTERM", {"--video", "show.mp4", "--fps", "25"}, SIGTERM, AtWork::Encoding},
        {"video, hang-up", {"--video", "show.mp4", "--fps", "25"}, SIGHUP, AtWork::Encoding},
        {"frames, SIGTERM", {"--frames", "frames"}, SIGTERM, AtWork::Writing},
        // 240 frames a second: far more than half a second of drawing on any machine.
        {"sheet, hang-up", {"--sheet", "sheet.png", "--fps", "240"}, SIGHUP, AtWork::Drawing},
        {"still, Ctrl-C", {"--at", lateStill, "--out", "still.png", "--fps", "240"}, SIGINT, AtWork::Drawing},
    };
    bool haveFfmpeg = HaveFfmpeg();
    for (const StopCase& c : cases) {
        if (c.atWork == AtWork::Encoding && !haveFfmpeg) {
            ADD_FAILURE() << c.what << ": ffmpeg is not installed (sh tools/setup.sh installs it)";
            continue;
        }
        SCOPED_TRACE(c.what);
        AdoptOrphans adopt;
        TempDir out, tmp;
        std::vector<std::string> args = c.args;
        args.push_back("--quiet");
        Launch launch{args, out.path(), tmp.path()};
        launch.ownGroup = c.toGroup;
        ToolProcess tool(launch);
        ASSERT_TRUE(WaitUntil([&] { return !tool.running() || IsAtWork(tool, c.atWork, out); }, kStartSeconds))
            << "the tool never got to work";
        ASSERT_TRUE(tool.running()) << "the tool ended before it could be stopped: " << Describe(tool.end());
        pid_t encoder = EncoderOf(tool.pid());
        ASSERT_EQ(c.toGroup ? SignalGroup(tool.pid(), c.signal) : kill(tool.pid(), c.signal), 0);
        ASSERT_TRUE(tool.Wait(kEndSeconds)) << "the tool did not end after " << strsignal(c.signal);

        EXPECT_EQ(Describe(tool.end()), "exit status " + std::to_string(128 + c.signal));
        EXPECT_NE(tool.Err().find("vornak-capture: stopped by SIG"), std::string::npos) << tool.Err();
        EXPECT_EQ(Entries(tmp.path()), std::set<std::string>()) << "left in TMPDIR:" << Shown(Entries(tmp.path()));
        if (encoder > 0) {
            // The tool reaps its encoder before it exits; an encoder left
            // behind would now be this process's child.
            EXPECT_FALSE(IsOurChild(encoder)) << "ffmpeg outlived the tool";
        }
        if (c.atWork == AtWork::Writing) {
            std::set<std::string> names = Entries(out.path());
            EXPECT_GT(names.size(), 1u) << "frames/ and at least one frame";
            for (const std::string& name : names) {
                if (name == "frames")
                    continue;
                EXPECT_EQ(name.rfind("frames/frame-", 0), 0u) << "left: " << name;
                EXPECT_TRUE(IsWholeScreenPng(out / name)) << name << " is not a whole PNG";
            }
        } else {
            EXPECT_EQ(Entries(out.path()), std::set<std::string>()) << "left:" << Shown(Entries(out.path()));
        }
    }
}

TEST(CaptureInterrupt, KilledOutrightItsEncoderDiesWithItAndNoTrackIsLeft)
{
    if (!HaveFfmpeg())
        FAIL() << "ffmpeg is not installed (sh tools/setup.sh installs it)";
    AdoptOrphans adopt;
    TempDir out, tmp;
    ToolProcess tool({{"--video", "show.mp4", "--fps", "25", "--quiet"}, out.path(), tmp.path()});
    ASSERT_TRUE(WaitUntil([&] { return !tool.running() || IsAtWork(tool, AtWork::Encoding, out); }, kStartSeconds))
        << "the tool never got to work";
    ASSERT_TRUE(tool.running()) << "the tool ended before it could be killed: " << Describe(tool.end());
    pid_t encoder = EncoderOf(tool.pid());
    ASSERT_GT(encoder, 0);
    ASSERT_EQ(kill(tool.pid(), SIGKILL), 0);
    ASSERT_TRUE(tool.Wait(kEndSeconds));

    // The orphaned encoder is now this process's child.
    ProcessEnd encoderEnd;
    const auto limit = std::chrono::milliseconds(static_cast<int>(kEndSeconds * 1000));
    ASSERT_GE(WaitFor(encoder, limit, &encoderEnd), 0) << "ffmpeg still runs without the tool";
    EXPECT_EQ(Describe(encoderEnd), std::string("killed by ") + strsignal(SIGKILL)) << "ffmpeg went on with the video";
    EXPECT_EQ(Entries(tmp.path()), std::set<std::string>()) << "left in TMPDIR:" << Shown(Entries(tmp.path()));
    EXPECT_FALSE(fs::exists(out / "show.mp4")) << "a partial video under its name";
    if (FolderTakesUnnamedFiles(out.path())) {
        EXPECT_EQ(Entries(out.path()), std::set<std::string>()) << "left:" << Shown(Entries(out.path()));
    }
}

}  // namespace
