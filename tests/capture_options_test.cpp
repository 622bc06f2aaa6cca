// The capture tool's command line: valid lines read into options, bad ones
// refused with one line, times inside the show, seconds and minutes.
// Needs Linux: the capture tool is Linux's (fork, memfd, prctl, O_TMPFILE, /proc/self/fd).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "programs/capture/options.h"
#include "show/schedule.h"

namespace {

// Seconds as a user types them: "262.99".
std::string SecondsText(double seconds)
{
    // A stream prints six significant digits by default, so 263.35 - 0.01 becomes "263.34" with no
    // trailing zeros or binary rounding noise.
    std::ostringstream text;
    text << seconds;
    return text.str();
}

// Whole seconds as minutes and seconds: "4:23".
std::string MinutesText(int seconds)
{
    std::ostringstream text;
    // Seconds below ten get a leading zero: 264 gives "4:24", 245 gives "4:05".
    text << seconds / 60 << ':' << (seconds % 60 < 10 ? "0" : "") << seconds % 60;
    return text.str();
}

TEST(CaptureOptions, ReadsValidCommandLines)
{
    // The check on the error does not stop the test, so the options come back even after a refusal
    // and the checks below still run.
    auto parse = [](std::vector<std::string> args) {
        ParsedOptions p = ParseCaptureArguments(args);
        EXPECT_EQ(p.error, "");
        return p.options;
    };
    // 1:35.5 is 60 + 35.5 = 95.5, which a double holds exactly, so plain equality is enough.
    CaptureOptions still = parse({"--at", "1:35.5", "--out", "f.png", "--fps", "25"});
    EXPECT_EQ(still.mode, CaptureMode::Still);
    EXPECT_EQ(still.at, 95.5);
    EXPECT_EQ(still.out, "f.png");
    EXPECT_EQ(still.fps, 25);

    // The range may surround the mode option. With no --fps given, the rate must stay at 60.
    CaptureOptions video = parse({"--from", "30", "--video", "v.mp4", "--to", "40.5", "--quiet"});
    EXPECT_EQ(video.mode, CaptureMode::Video);
    EXPECT_EQ(video.out, "v.mp4");
    EXPECT_EQ(video.from, 30.0);
    EXPECT_EQ(video.to, 40.5);
    EXPECT_TRUE(video.quiet);
    EXPECT_EQ(video.fps, 60);

    EXPECT_EQ(parse({"--out", "f.png", "--at", "3"}).mode, CaptureMode::Still);
    EXPECT_EQ(parse({"--frames", "dir"}).mode, CaptureMode::Frames);
    EXPECT_EQ(parse({"--sheet", "s.png"}).mode, CaptureMode::Sheet);
    // --help wins over a mode already chosen, where a second mode would be refused.
    EXPECT_EQ(parse({"--sheet", "s.png", "--help"}).mode, CaptureMode::Help);
}

TEST(CaptureOptions, RejectsBadCommandLinesWithOneLine)
{
    // A still needs both --at and --out, and neither goes with another mode or a range. A range
    // must not be empty, so from 9 to 9 is refused. The frame rate is a whole number, with 0 and
    // 241 both out of bounds.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--bogus"},
        {"sheet.png"},
        {"--at", "5"},
        {"--out", "x.png"},
        {"--at"},
        {"--at", "five", "--out", "x.png"},
        {"--at", "5", "--out", "x.png", "--sheet", "s.png"},
        {"--sheet", "a.png", "--sheet", "b.png"},
        {"--sheet", "a.png", "--video", "b.mp4"},
        {"--out", "x.png", "--frames", "d"},
        {"--sheet", "s.png", "--out", "x.png"},
        {"--sheet", "s.png", "--from", "3"},
        {"--at", "5", "--out", "x.png", "--to", "9"},
        {"--video", "v.mp4", "--from", "9", "--to", "9"},
        {"--video", "v.mp4", "--fps", "0"},
        {"--video", "v.mp4", "--fps", "241"},
        {"--video", "v.mp4", "--fps", "2.5"},
        {"--video", "v.mp4", "--fps", "-3"},
        {"--frames", ""},
        {"--at", "1:75", "--out", "x.png"},
        {"--at", "5s", "--out", "x.png"},
        {"--at", "nan", "--out", "x.png"},
        {"--at", "inf", "--out", "x.png"},
    };
    for (const auto& args : bad) {
        ParsedOptions p = ParseCaptureArguments(args);
        // The quotes keep an empty argument visible in a failure message, as in '--frames' ''.
        std::string shown;
        for (const std::string& a : args)
            shown += " '" + a + "'";
        EXPECT_FALSE(p.error.empty()) << shown;
        EXPECT_EQ(p.error.find('\n'), std::string::npos) << shown;
    }
}

TEST(CaptureOptions, TimesMustLieInsideTheShow)
{
    struct Case {
        std::vector<std::string> args;
        bool inside;
    };
    const double end = ShowEndSeconds();
    // The cases below hold literal times around this end, such as 4:23.35 = 240 + 23.35, so a show
    // of another length stops the test here.
    ASSERT_EQ(end, 263.35) << "the show ends with its track";
    const std::string atEnd = SecondsText(end);
    // A still must come before the end, since no frame starts at it, while --to may equal the end
    // because it only closes the range. Negative times and "--to 0" get through the parser and are
    // left for CheckTimes to refuse.
    const Case cases[] = {
        {{"--at", "0", "--out", "x.png"}, true},
        {{"--at", SecondsText(end - 0.01), "--out", "x.png"}, true},
        {{"--at", "263.1", "--out", "x.png"}, true},
        {{"--at", "4:23.3", "--out", "x.png"}, true},
        {{"--at", atEnd, "--out", "x.png"}, false},
        {{"--at", "4:23.35", "--out", "x.png"}, false},
        {{"--at", "-0.5", "--out", "x.png"}, false},
        {{"--at", MinutesText(264), "--out", "x.png"}, false},
        {{"--video", "v.mp4", "--to", atEnd}, true},
        {{"--video", "v.mp4", "--from", "263.3"}, true},
        {{"--video", "v.mp4", "--to", SecondsText(end + 0.5)}, false},
        {{"--video", "v.mp4", "--from", atEnd}, false},
        {{"--video", "v.mp4", "--from", "-1"}, false},
        {{"--frames", "d", "--to", "0"}, false},
    };
    for (const Case& c : cases) {
        ParsedOptions p = ParseCaptureArguments(c.args);
        ASSERT_EQ(p.error, "") << c.args[1];
        // CheckTimes answers with an empty text when the times fit.
        EXPECT_EQ(CheckTimes(p.options, end).empty(), c.inside) << c.args[0] << " " << c.args[1];
    }
}

TEST(CaptureOptions, ParsesSecondsAndMinutes)
{
    EXPECT_EQ(ParseTime("12"), 12.0);
    EXPECT_EQ(ParseTime("0.25"), 0.25);
    EXPECT_EQ(ParseTime("2:03.5"), 123.5);
    EXPECT_EQ(ParseTime("0:00"), 0.0);
    // Minutes must be whole, seconds after a colon must stay below 60, and the whole text must be
    // used up. A refusal is an empty optional, which keeps it apart from a valid zero such as
    // "0:00".
    for (const char* bad : {"", " 1", "+1", "1:", ":5", "1:60", "1:-5", "a:10", "1.5:10", "1:2:3", "12abc"})
        EXPECT_FALSE(ParseTime(bad).has_value()) << "'" << bad << "'";
}

}  // namespace
