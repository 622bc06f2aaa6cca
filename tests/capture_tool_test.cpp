// The capture tool as a process: its exit statuses with one line each, help on
// standard output, a capture with no display or sound card to be had, and the
// numbered frames of a range.
// Needs Linux: the capture tool is Linux's (fork, memfd, prctl, O_TMPFILE, /proc/self/fd).
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "programs/capture/capture.h"
#include "programs/capture/options.h"
#include "show/schedule.h"
#include "support/capture_runs.h"

namespace {

namespace fs = std::filesystem;

std::string Seconds(double seconds)
{
    // The cast drops the fraction, so 300.0 becomes "300", where to_string on the double itself
    // would give "300.000000".
    return std::to_string(static_cast<int>(seconds));
}

TEST(CaptureTool, BadArgumentsGiveStatusTwoAndOneLine)
{
    // The late times are built from the schedule, so they stay past the end if the length of the
    // show changes.
    const double end = ShowEndSeconds();
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--bogus"},
        {"--at", "5"},
        {"--fps", "0", "--sheet", "s.png"},
        {"--at", Seconds(end + 37), "--out", "/tmp/never-written.png"},
        {"--video", "/tmp/never-written.mp4", "--from", Seconds(end + 1)},
    };
    for (const auto& args : bad) {
        CompletedRun run = RunTool(args);
        std::string shown = args.empty() ? "(none)" : args[0];
        EXPECT_EQ(Describe(run.end), "exit status 2") << shown;
        // A match at position 0 is the only one rfind can find here, so the line must begin with
        // the tool's name.
        EXPECT_EQ(run.err.rfind("vornak-capture: ", 0), 0u) << shown << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << shown << ": " << run.err;
        EXPECT_EQ(run.out, "") << shown;
    }
    // Times past the end must be refused before the output file is created.
    EXPECT_FALSE(fs::exists("/tmp/never-written.png"));
}

TEST(CaptureTool, AnOutputThatCannotBeWrittenGivesStatusOneAndOneLine)
{
    CompletedRun run = RunTool({"--at", "1", "--out", "/nonexistent-folder/frame.png"});
    // The command line is valid and only the writing fails, which is what separates status 1 from
    // status 2.
    EXPECT_EQ(Describe(run.end), "exit status 1");
    EXPECT_NE(run.err.find("/nonexistent-folder/frame.png"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

TEST(CaptureTool, HelpGoesToStandardOutput)
{
    CompletedRun run = RunTool({"--help"});
    EXPECT_EQ(Describe(run.end), "exit status 0");
    EXPECT_NE(run.out.find("--sheet"), std::string::npos);
    EXPECT_NE(run.out.find("--video"), std::string::npos);
    // Help that was asked for is not an error, so nothing may go to standard error.
    EXPECT_EQ(run.err, "");
}

TEST(CaptureTool, CapturesWithoutADisplayOrASoundCard)
{
    TempDir dir;
    // Drivers that cannot open anything here: the tool must not ask them to.
    CompletedRun run = RunTool({"--at", "33.5", "--out", dir / "f.png", "--quiet"},
                               {"DISPLAY=:99999", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=alsa", "AUDIODEV=/nonexistent"});
    EXPECT_EQ(Describe(run.end), "exit status 0") << run.err;
    // Even a warning from a driver that failed to open would be caught here, although the exit
    // status were 0.
    EXPECT_EQ(run.err, "");
    SDL_Surface* shot = IMG_Load((dir / "f.png").c_str());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, 800);
    EXPECT_EQ(shot->h, 600);
    SDL_FreeSurface(shot);
}

TEST(CaptureTool, WritesNumberedFramesOfTheRange)
{
    TempDir dir;
    // This test calls RunCapture directly instead of starting the tool, so the options are filled
    // in by hand and no command line is parsed.
    CaptureOptions o;
    o.mode = CaptureMode::Frames;
    o.fps = 10;
    o.out = dir / "frames";
    o.from = 1.0;
    o.to = 1.5;
    o.quiet = true;
    ASSERT_EQ(RunCapture(o), kCaptureOk);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "frames"))
        names.push_back(entry.path().filename().string());
    // The directory listing comes in no fixed order, so it is sorted before comparing.
    std::sort(names.begin(), names.end());
    // 1.0 s at 10 fps is frame 10, and the end at 1.5 s is exclusive, so frame 15 is not written.
    EXPECT_EQ(names, (std::vector<std::string>{"frame-000010.png", "frame-000011.png", "frame-000012.png",
                                               "frame-000013.png", "frame-000014.png"}));
}

}  // namespace
