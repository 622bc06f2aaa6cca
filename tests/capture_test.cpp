// The capture tool: its frame clock, frames equal to what the show draws on the
// manual clock, determinism, the PNG writer, the contact sheet, the command
// line and its exit statuses, and a short video checked with ffprobe.
#include <gtest/gtest.h>

#include <SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "programs/capture/capture.h"
#include "frame/frame_clock.h"
#include "programs/capture/options.h"
#include "programs/capture/png_writer.h"
#include "programs/capture/progress.h"
#include "programs/capture/sheet.h"
#include "programs/offline_show.h"
#include "programs/capture/video.h"

namespace {

namespace fs = std::filesystem;

// The screen's pixels, row by row without padding.
std::vector<Uint32> Pixels(SDL_Surface* s)
{
    // The element for (x, y) is at y * w + x, so in an 800-pixel-wide screen pixel (3, 2) is
    // element 1603. Leaving the pitch out lets surfaces with different row padding compare equal.
    std::vector<Uint32> out;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            out.push_back(PixelAt(s, x, y));
    return out;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a caller that
// needs the file to exist must check that separately.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A fresh folder under the temporary directory, removed with the object.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp overwrites the X's in place, so the template has to be a writable array and not
        // a pointer to a literal. path_ keeps its own copy of the result.
        char name[] = "/tmp/vornak-capture-test-XXXXXX";
        path_ = mkdtemp(name);
    }
    // Everything a test wrote below the folder goes too, so files must be read back before the
    // object leaves scope.
    ~TempDir() { fs::remove_all(path_); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// --- The frame clock --------------------------------------------------------

TEST(CaptureClock, SixtyFramesStepSixteenSeventeenSeventeen)
{
    // Frame n starts at floor(n * 1000 / 60) ms: 0, 16, 33, 50, 66, 83, 100. The expected values
    // are the differences between neighbours, and frame 0 has no earlier frame, so its step is 0.
    const Uint32 expected[] = {0, 16, 17, 17, 16, 17, 17};
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(FrameElapsedMs(n, 60), expected[n]) << "frame " << n;
}

TEST(CaptureClock, EverySecondOfFramesSumsToExactlyOneThousandMs)
{
    // The list mixes rates that divide 1000 (1, 25) with rates that do not: 7 fps needs steps of
    // 142 and 143 ms, 144 fps steps of 6 and 7.
    for (int fps : {1, 7, 24, 25, 30, 60, 144, 240}) {
        Uint32 total = 0;
        for (int n = 1; n <= 5 * fps; ++n) {
            int step = static_cast<int>(FrameElapsedMs(n, fps));
            EXPECT_TRUE(step == 1000 / fps || step == 1000 / fps + 1) << fps << " fps, frame " << n;
            total += static_cast<Uint32>(step);
            // Checking at each whole second shows that rounding never piles up. It also catches
            // what the step check lets through: at 25 fps a step of 41 would pass there, but the
            // total after 25 frames would exceed 1000.
            if (n % fps == 0) {
                ASSERT_EQ(total, 1000u * static_cast<Uint32>(n / fps)) << fps << " fps after " << n << " frames";
            }
        }
    }
}

TEST(CaptureClock, FrameTimesAreExactFractions)
{
    EXPECT_EQ(FrameSeconds(0, 60), 0.0);
    EXPECT_EQ(FrameSeconds(60, 60), 1.0);
    // The comparison is exact, so the time has to come from one division. Adding 1.0 / 60 over and
    // over would drift away from this value by the last frame of the show.
    EXPECT_EQ(FrameSeconds(15779, 60), 15779.0 / 60);
    EXPECT_EQ(FrameSeconds(5, 25), 0.2);
}

TEST(CaptureClock, FrameShownAtAndFirstFrameFrom)
{
    struct Case {
        double seconds;
        int fps;
        int64_t shown;  // last frame starting at or before
        int64_t first;  // first frame starting at or after
    };
    // At 1.001 s and 60 fps the position is 60.06 frames, so frame 60 is showing and 61 is the
    // next to start. 0.29 * 100 comes out just below 29 in doubles, so a plain floor would give 28
    // where 29 is expected.
    const Case cases[] = {
        {0, 60, 0, 0},         {1.0, 60, 60, 60},        {1.001, 60, 60, 61},   {0.999, 60, 59, 60},
        {0.29, 100, 29, 29},   {262.99, 60, 15779, 15780}, {263, 60, 15780, 15780}, {0.7, 10, 7, 7},
        {2.5, 1, 2, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameShownAt(c.seconds, c.fps), c.shown) << c.seconds << " s at " << c.fps << " fps";
        EXPECT_EQ(FirstFrameFrom(c.seconds, c.fps), c.first) << c.seconds << " s at " << c.fps << " fps";
    }
}

// --- The show on the capture's clock ---------------------------------------

TEST(OfflineShow, HandsTheShowTheFrameTimeAndTheCarriedMilliseconds)
{
    struct Case {
        int fps;
        int64_t lastFrame;   // run frames 0..lastFrame
        int clockMs;         // ms the animation clock is left holding
    };
    // 1000 ms are exactly 25 animation steps of 40 ms; 983 ms leave 23. The
    // show steps at most once per Update, so at 24 fps (41 or 42 ms a frame)
    // 24 steps leave 40 ms, and at 7 fps (142 or 143 ms) 7 steps leave 720.
    const Case cases[] = {{60, 60, 0}, {60, 59, 23}, {30, 30, 0}, {24, 24, 40}, {7, 7, 720}, {60, 3, 10}};
    // The last case stops early: frames 0 to 3 at 60 fps bring 0 + 16 + 17 + 17 = 50 ms, which is
    // one animation step of 40 with 10 left over.
    for (const Case& c : cases) {
        OfflineShow capture(c.fps);
        ASSERT_TRUE(capture.RunTo(c.lastFrame));
        // RunTo includes the frame it is given and frames count from 0, hence the one more.
        EXPECT_EQ(capture.FramesDone(), c.lastFrame + 1);
        EXPECT_EQ(capture.show.frameClockMs, c.clockMs) << c.fps << " fps, frame " << c.lastFrame;
        // The tolerance is half a sample at 44100 Hz, about 11 microseconds, which leaves room for
        // a music time rounded to the nearest whole sample but not for one that is a frame off.
        EXPECT_NEAR(capture.show.musicTime, static_cast<double>(c.lastFrame) / c.fps, 0.5 / 44100);
    }
}

TEST(OfflineShow, StopsWhenTheShowEnds)
{
    // At 1 fps frame n falls on second n, so the whole show takes only 263 updates and the frame
    // numbers can be read as seconds.
    OfflineShow capture(1);
    EXPECT_EQ(ShowEndSeconds(), 263.0);
    EXPECT_EQ(capture.FrameCount(), 263);
    ASSERT_TRUE(capture.RunTo(262));
    EXPECT_EQ(capture.show.scene, 14);
    EXPECT_FALSE(capture.Step()) << "the frame at 263 s ends the show";
    // A second call after the end must fail as well, and neither failed step may be counted:
    // FramesDone stays at 263.
    EXPECT_FALSE(capture.Step());
    EXPECT_EQ(capture.FramesDone(), 263);
}

// Frames of the capture at the given frame numbers, each after running every
// earlier frame.
std::map<int64_t, std::vector<Uint32>> Capture(int fps, const std::vector<int64_t>& frames)
{
    std::map<int64_t, std::vector<Uint32>> shots;
    // One show serves the whole list and each RunTo carries on from the frame before, so the frame
    // numbers are given in ascending order.
    OfflineShow capture(fps);
    for (int64_t n : frames) {
        EXPECT_TRUE(capture.RunTo(n));
        // The pixels are copied out here because the next RunTo draws over the same screen.
        shots[n] = Pixels(capture.screen());
    }
    return shots;
}

// The same frames from the tests' own rig, driven through every frame at
// music time n / fps with the milliseconds between frame starts.
std::map<int64_t, std::vector<Uint32>> RigFrames(int fps, const std::vector<int64_t>& frames)
{
    std::map<int64_t, std::vector<Uint32>> shots;
    ShowRig rig;
    int64_t msBefore = 0;
    int64_t n = 0;
    for (int64_t wanted : frames) {
        // n lives outside the outer loop, so each frame is drawn once however many are wanted.
        // Skipping or repeating a frame would change the animation clock and the state that later
        // frames depend on.
        for (; n <= wanted; ++n) {
            // The start time in ms is worked out here without FrameElapsedMs, so a mistake in that
            // function shows up as a difference between capture and rig. The 1e-9 keeps a quotient
            // that lands a hair under a whole millisecond from being floored to the one below.
            int64_t ms = static_cast<int64_t>(std::floor(n * 1000.0 / fps + 1e-9));
            EXPECT_TRUE(rig.Frame(static_cast<double>(n) / fps, static_cast<Uint32>(ms - msBefore)));
            msBefore = ms;
        }
        shots[wanted] = Pixels(rig.screen);
    }
    return shots;
}

void ExpectSameFrames(int fps, const std::vector<double>& times)
{
    // Times become frame numbers once, and both sides use the same list: 12.25 s at 60 fps is
    // frame 735. The times must ascend, and the first and last must look different for the final
    // check to pass.
    std::vector<int64_t> frames;
    for (double T : times)
        frames.push_back(FrameShownAt(T, fps));
    auto captured = Capture(fps, frames);
    auto drawn = RigFrames(fps, frames);
    for (int64_t n : frames) {
        const std::vector<Uint32>& a = captured[n];
        const std::vector<Uint32>& b = drawn[n];
        // The sizes have to match before the loop, which indexes b by the length of a.
        ASSERT_EQ(a.size(), b.size());
        // Counting the differences makes a failure report one number instead of two lists of
        // 480,000 pixels.
        size_t differing = 0;
        for (size_t i = 0; i < a.size(); ++i)
            differing += a[i] != b[i];
        EXPECT_EQ(differing, 0u) << "frame " << n << " (" << FrameSeconds(n, fps) << " s at " << fps << " fps)";
    }
    // Guards against two blank screens agreeing: the show moves.
    EXPECT_NE(captured[frames.front()], captured[frames.back()]);
}

TEST(OfflineShow, FramesEqualWhatTheShowDrawsOnTheManualClock)
{
    // Opening with its beat shake, the pulsing head (level from the track),
    // the village, the solar system, the room, the leaping mouse.
    ExpectSameFrames(60, {0.5, 12.25, 33.5, 36.9, 50.0, 67.75, 80.0, 100.0});
}

TEST(OfflineShow, LateScenesEqualWhatTheShowDraws)
{
    // Well, boat, drums (shaken every frame), piano, bed, credits animation, end.
    ExpectSameFrames(10, {130.0, 150.0, 160.3, 190.0, 220.0, 230.1, 245.0, 262.9});
}

// --- Determinism ------------------------------------------------------------

// FNV-1a of each frame's pixels from `first` to `last`.
std::vector<uint64_t> FrameHashes(int fps, int64_t first, int64_t last, const std::string& png)
{
    std::vector<uint64_t> hashes;
    OfflineShow capture(fps);
    for (int64_t n = first; n <= last; ++n) {
        // The first call also runs every frame from 0 up to `first`, so the hashes cover a show
        // that reached the range in the normal way and not by a jump.
        EXPECT_TRUE(capture.RunTo(n));
        uint64_t h = 1469598103934665603ull;
        for (Uint32 p : Pixels(capture.screen()))
            h = (h ^ p) * 1099511628211ull;
        hashes.push_back(h);
    }
    std::string error;
    // Only the last frame of the range is written, as the sample for comparing PNG files byte by
    // byte.
    EXPECT_TRUE(WritePng(capture.screen(), png, error)) << error;
    return hashes;
}

TEST(Capture, TwoCapturesOfTheSameRangeAreIdentical)
{
    TempDir dir;
    // Across the change from the opening to the head, which pulses with the track.
    auto first = FrameHashes(30, FrameShownAt(29.0, 30), FrameShownAt(33.0, 30), dir / "a.png");
    // A second call builds a new OfflineShow in the same process, so state left behind by the
    // first run would show up as a different hash.
    auto second = FrameHashes(30, FrameShownAt(29.0, 30), FrameShownAt(33.0, 30), dir / "b.png");
    EXPECT_EQ(first, second);
    // Equal bytes, and not just equal pixels, mean that the PNG writer puts nothing in the file
    // that varies from run to run, such as a time stamp.
    EXPECT_EQ(ReadBytes(dir / "a.png"), ReadBytes(dir / "b.png"));
    // The range is frames 870 to 990, 121 in all. Without this check a frozen or blank show would
    // count as deterministic.
    EXPECT_GT(std::set<uint64_t>(first.begin(), first.end()).size(), 10u) << "the frames should change";
}

// --- PNG output -------------------------------------------------------------

TEST(CapturePng, WritesEveryPixelsColour)
{
    // The size keeps each channel within 0 to 255: the last pixel, (6, 4), is red 240, green 240
    // and blue 255 - 168 = 87. Since every pixel has its own red and green pair, swapped rows or
    // columns are noticed.
    SDL_Surface* screen = MakeDisplaySurface(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            SetPixel(screen, x, y, SDL_MapRGB(screen->format, x * 40, y * 60, 255 - x * y * 7));
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WritePng(screen, dir / "p.png", error)) << error;
    SDL_Surface* read = IMG_Load((dir / "p.png").c_str());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->w, 7);
    ASSERT_EQ(read->h, 5);
    // The loop below steps three bytes a pixel, so it relies on this format.
    EXPECT_EQ(read->format->BytesPerPixel, 3) << "RGB without alpha";
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            // Rows are found by pitch because a row of seven 3-byte pixels takes 21 bytes and SDL
            // may pad it.
            Uint8* p = static_cast<Uint8*>(read->pixels) + y * read->pitch + x * 3;
            // The three bytes are joined lowest first, as a little-endian machine would load them.
            // SDL_GetRGB then applies the loaded surface's own masks, so the channel order the
            // loader chose does not matter.
            Uint32 value = p[0] | p[1] << 8 | p[2] << 16;
            Uint8 r, g, b;
            SDL_GetRGB(value, read->format, &r, &g, &b);
            EXPECT_EQ(Rgb({r, g, b}), Rgb({x * 40, y * 60, 255 - x * y * 7})) << "at " << x << ", " << y;
        }
    }
    SDL_FreeSurface(read);
    SDL_FreeSurface(screen);
}

TEST(CapturePng, ReportsAPathThatCannotBeWritten)
{
    SDL_Surface* screen = MakeDisplaySurface(4, 4);
    std::string error;
    // The parent folder does not exist, so the file cannot be created. The caller must get both a
    // false result and a message to print.
    EXPECT_FALSE(WritePng(screen, "/nonexistent-folder/x.png", error));
    EXPECT_FALSE(error.empty());
    SDL_FreeSurface(screen);
}

// --- Contact sheet ----------------------------------------------------------

TEST(ContactSheet, TakesTheMiddleOfEveryScene)
{
    // No frame is run here; the show is needed only for its table of scene ends.
    OfflineShow capture(60);
    std::vector<double> times = SheetTimes();
    ASSERT_EQ(times.size(), 15u);
    // The fixed values pin the schedule at three places. For the last scene, a middle of 260.5 s
    // and an end at 263 s put its start at 258 s.
    EXPECT_EQ(times[0], 15.5);
    EXPECT_EQ(times[5], 103.0);
    EXPECT_EQ(times[14], 260.5);
    // Scene 0 is left out because it has no earlier scene whose end could serve as the lower
    // bound.
    for (int scene = 1; scene < 15; ++scene) {
        EXPECT_GT(times[scene], capture.show.SceneEndTimes[scene - 1]);
        EXPECT_LT(times[scene], capture.show.SceneEndTimes[scene]);
    }
    EXPECT_EQ(SheetLabel(5, 103.0), "scene 5 103.0 s");
    EXPECT_EQ(SheetLabel(14, 260.5), "scene 14 260.5 s");
}

TEST(ContactSheet, EveryLabelCharacterHasAGlyphInsideItsWidth)
{
    const int scale = 2;
    // The space is not in the list: it leaves no white pixels, so the check for a glyph would fail
    // on it.
    for (char c : std::string("0123456789.:-abcdefghijklmnopqrstuvwxyz")) {
        SDL_Surface* s = MakeDisplaySurface(20, 20);
        SDL_FillRect(s, nullptr, 0);
        // Drawing one pixel in from the corner leaves a column on the left where a glyph that
        // starts too early would be seen. At scale 2 the seven rows of a glyph take 14 pixels,
        // which fits the surface.
        DrawLabel(s, 1, 1, std::string(1, c), 0xFFFFFF, scale);
        SDL_Rect box = FindColour(s, {255, 255, 255});
        EXPECT_GT(box.w, 0) << "no glyph for '" << c << "'";
        EXPECT_GE(box.x, 1);
        EXPECT_LE(box.x + box.w, 1 + LabelWidth(std::string(1, c), scale)) << "'" << c << "'";
        EXPECT_LE(box.y + box.h, 1 + 7 * scale) << "'" << c << "'";
        SDL_FreeSurface(s);
    }
}

TEST(ContactSheet, ShrinksEachScreenByAveragingBlocks)
{
    // Each 4 x 4 block of the 800 x 600 screen becomes one pixel of a 200 x 150 cell. A block of
    // the checkerboard is half white, so its average is 127.5, stored as 128; taking a single
    // pixel from it would give 0 or 255.
    SDL_Surface* screen = MakeDisplaySurface(800, 600);
    // Black and white in alternate pixels on the left half, solid red on the right.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            SetPixel(screen, x, y, x >= 400 ? 0xFF0000 : ((x + y) % 2 ? 0xFFFFFF : 0));
    ContactSheet sheet(15, 800, 600);
    sheet.Place(6, screen, "");
    // Cell 6: second row, second column of five; 200 x 150 each with 8 pixel margins.
    int left = 8 + (200 + 8);
    // With left at 216 and top at 184, index 6 sits at row 6 / 5 = 1 and column 6 % 5 = 1, both
    // counted from 0.
    int top = 8 + (150 + 4 + 14 + 8);
    EXPECT_EQ(ColourAt(sheet.surface(), left, top), Rgb({128, 128, 128}));
    // Source column 400 maps to cell column 100, so 99 is the last grey column and 100 the first
    // red one. The checks on both sides of it would catch a shift of one pixel.
    EXPECT_EQ(ColourAt(sheet.surface(), left + 99, top + 149), Rgb({128, 128, 128}));
    EXPECT_EQ(ColourAt(sheet.surface(), left + 100, top), Rgb({255, 0, 0}));
    EXPECT_EQ(ColourAt(sheet.surface(), left + 199, top + 149), Rgb({255, 0, 0}));
    EXPECT_NE(ColourAt(sheet.surface(), left + 200, top), Rgb({255, 0, 0})) << "the cell ends at 200 pixels";
    EXPECT_EQ(sheet.surface()->w, 8 + 5 * 208);
    // Fifteen cells in five columns make three rows, so the sheet is 1048 x 536.
    EXPECT_EQ(sheet.surface()->h, 8 + 3 * (150 + 4 + 14 + 8));
    SDL_FreeSurface(screen);
}

// --- Progress bar -----------------------------------------------------------

TEST(CaptureProgress, LineShowsFramesPercentageRateAndTimeLeft)
{
    // 1200 of 15780 frames is 7.6%, or 1.52 of the bar's 20 marks, and only whole marks are drawn.
    // The rate is 1200 / 3.0 = 400 fps.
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
    // 10000 frames at 1500 fps take 6.67 s and show as 0:07, while the 36.45 s above show as 0:36,
    // so the time left is rounded to the nearest second. The next line has 99 s left and checks
    // the carry into minutes.
    EXPECT_NE(ProgressLine(90000, 100000, 60.0).find("0:07 left"), std::string::npos);
    EXPECT_NE(ProgressLine(1000, 100000, 1.0).find("1:39 left"), std::string::npos);
}

TEST(CaptureProgress, StaysSilentForShortRunsAndWhenQuiet)
{
    for (bool quiet : {false, true}) {
        // A temporary file stands in for the terminal, so whatever the progress bar writes moves
        // its position away from 0.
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

// --- Command line -----------------------------------------------------------

TEST(CaptureOptions, ReadsValidCommandLines)
{
    auto parse = [](std::vector<std::string> args) {
        // The lambda returns a value, and GoogleTest's ASSERT macros work only in functions
        // returning void, so a parse error is reported with EXPECT and the options are returned
        // anyway.
        ParsedOptions p = ParseCaptureArguments(args);
        EXPECT_EQ(p.error, "");
        return p.options;
    };
    CaptureOptions still = parse({"--at", "1:35.5", "--out", "f.png", "--fps", "25"});
    EXPECT_EQ(still.mode, CaptureMode::Still);
    EXPECT_EQ(still.at, 95.5);
    EXPECT_EQ(still.out, "f.png");
    EXPECT_EQ(still.fps, 25);

    // The range options may stand before or after the option that picks the mode. No --fps is
    // given, so this case also checks the default of 60.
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
    // Help wins even after another complete mode has been given.
    EXPECT_EQ(parse({"--sheet", "s.png", "--help"}).mode, CaptureMode::Help);
}

TEST(CaptureOptions, RejectsBadCommandLinesWithOneLine)
{
    // The cases run through a missing mode, unknown words, options without their value or partner,
    // two modes at once, range options in a mode that takes none, an empty range, frame rates that
    // are out of range or not whole, and malformed times. "nan" and "inf" are there because C's
    // own number parsing accepts both.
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
        std::string shown;
        // The quotes keep an empty argument visible in the failure message.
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
    // --at 263 is refused because the show has ended by then, while --to 263 is accepted because
    // the end of a range is exclusive. 4:23 is the same 263 s written in minutes.
    const Case cases[] = {
        {{"--at", "0", "--out", "x.png"}, true},
        {{"--at", "262.99", "--out", "x.png"}, true},
        {{"--at", "263", "--out", "x.png"}, false},
        {{"--at", "-0.5", "--out", "x.png"}, false},
        {{"--at", "4:23", "--out", "x.png"}, false},
        {{"--video", "v.mp4", "--to", "263"}, true},
        {{"--video", "v.mp4", "--to", "263.5"}, false},
        {{"--video", "v.mp4", "--from", "263"}, false},
        {{"--video", "v.mp4", "--from", "-1"}, false},
        {{"--frames", "d", "--to", "0"}, false},
    };
    for (const Case& c : cases) {
        ParsedOptions p = ParseCaptureArguments(c.args);
        // Parsing has to succeed for each case, the negative times included, since the parser is
        // not told how long the show is. Only CheckTimes gets the 263 and decides.
        ASSERT_EQ(p.error, "") << c.args[1];
        EXPECT_EQ(CheckTimes(p.options, 263).empty(), c.inside) << c.args[0] << " " << c.args[1];
    }
}

TEST(CaptureOptions, ParsesSecondsAndMinutes)
{
    EXPECT_EQ(ParseTime("12"), 12.0);
    EXPECT_EQ(ParseTime("0.25"), 0.25);
    EXPECT_EQ(ParseTime("2:03.5"), 123.5);
    EXPECT_EQ(ParseTime("0:00"), 0.0);
    // Once there is a colon, the minutes must be whole and the seconds below 60, so 1:60 and
    // 1.5:10 fail. Leading spaces, a plus sign and trailing text are refused instead of skipped.
    for (const char* bad : {"", " 1", "+1", "1:", ":5", "1:60", "1:-5", "a:10", "1.5:10", "1:2:3", "12abc"})
        EXPECT_FALSE(ParseTime(bad).has_value()) << "'" << bad << "'";
}

// --- The tool as a process --------------------------------------------------

struct ToolRun {
    // The exit status, or 128 plus the signal number if a signal ended the tool, as shells report
    // it.
    int status;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs the capture tool with `args` and extra environment entries.
ToolRun RunTool(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
{
    TempDir dir;
    std::string outPath = dir / "out";
    std::string errPath = dir / "err";
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        // Output goes to files and not pipes, so the parent can wait for the exit first and read
        // afterwards; a full pipe would block the tool while the parent waits.
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv = {const_cast<char*>(VORNAK_CAPTURE_BINARY)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit skips destructors and exit handlers, so the child
        // does not delete the parent's temporary folder or flush output buffers it inherited.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The strings are read while the return value is built, before dir is destroyed and takes the
    // files with it.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadBytes(outPath), ReadBytes(errPath)};
}

TEST(CaptureTool, BadArgumentsGiveStatusTwoAndOneLine)
{
    // The last two command lines are well formed but ask for 300 s and 264 s, past the end at 263
    // s, so a failed time check must give the same status as a parse error.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--bogus"},
        {"--at", "5"},
        {"--fps", "0", "--sheet", "s.png"},
        {"--at", "300", "--out", "/tmp/never-written.png"},
        {"--video", "/tmp/never-written.mp4", "--from", "264"},
    };
    for (const auto& args : bad) {
        ToolRun run = RunTool(args);
        std::string shown = args.empty() ? "(none)" : args[0];
        EXPECT_EQ(run.status, 2) << shown;
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(run.err.rfind("vornak-capture: ", 0), 0u) << shown << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << shown << ": " << run.err;
        EXPECT_EQ(run.out, "") << shown;
    }
    EXPECT_FALSE(fs::exists("/tmp/never-written.png"));
}

TEST(CaptureTool, AnOutputThatCannotBeWrittenGivesStatusOneAndOneLine)
{
    // The arguments themselves are valid, so the failure comes from writing and has its own
    // status, 1 instead of 2.
    ToolRun run = RunTool({"--at", "1", "--out", "/nonexistent-folder/frame.png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("/nonexistent-folder/frame.png"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

TEST(CaptureTool, HelpGoesToStandardOutput)
{
    ToolRun run = RunTool({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("--sheet"), std::string::npos);
    EXPECT_NE(run.out.find("--video"), std::string::npos);
    EXPECT_EQ(run.err, "");
}

TEST(CaptureTool, CapturesWithoutADisplayOrASoundCard)
{
    TempDir dir;
    // Drivers that cannot open anything here: the tool must not ask them to.
    ToolRun run = RunTool({"--at", "33.5", "--out", dir / "f.png", "--quiet"},
                          {"DISPLAY=:99999", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=alsa", "AUDIODEV=/nonexistent"});
    EXPECT_EQ(run.status, 0) << run.err;
    // A warning about the display or the sound card would fail here even if the capture succeeded.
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
    CaptureOptions o;
    o.mode = CaptureMode::Frames;
    o.fps = 10;
    // The test does not create this folder; the capture has to.
    o.out = dir / "frames";
    o.from = 1.0;
    o.to = 1.5;
    o.quiet = true;
    ASSERT_EQ(RunCapture(o), kCaptureOk);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "frames"))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no particular order.
    std::sort(names.begin(), names.end());
    // At 10 fps the range from 1.0 to 1.5 s starts at frame 10 and stops before frame 15. The
    // names carry frame numbers of the whole show, not a count from the start of the range.
    EXPECT_EQ(names, (std::vector<std::string>{"frame-000010.png", "frame-000011.png", "frame-000012.png",
                                               "frame-000013.png", "frame-000014.png"}));
}

// --- Video ------------------------------------------------------------------

// ffprobe's key=value lines for each stream of the file.
std::vector<std::map<std::string, std::string>> ProbeStreams(const std::string& path)
{
    std::string command = "ffprobe -v error -show_entries "
                          "stream=codec_type,codec_name,width,height,r_frame_rate,duration,nb_frames "
                          "-of default=noprint_wrappers=0 '" + path + "'";
    std::vector<std::map<std::string, std::string>> streams;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return streams;
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        // Each [STREAM] line opens a new map, and the key=value lines after it go into that one.
        // The closing [/STREAM] has no equals sign and is passed over.
        if (text == "[STREAM]") {
            streams.emplace_back();
        } else if (size_t eq = text.find('='); eq != std::string::npos && !streams.empty()) {
            streams.back()[text.substr(0, eq)] = text.substr(eq + 1);
        }
    }
    pclose(pipe);
    return streams;
}

TEST(CaptureVideo, ShortVideoHasTheSizeRateDurationAndTrack)
{
    if (FindFfmpeg().empty() || std::system("ffprobe -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    TempDir dir;
    CaptureOptions o;
    o.mode = CaptureMode::Video;
    o.fps = 25;
    o.out = dir / "short.mp4";
    o.from = 30.0;
    o.to = 32.0;
    o.quiet = true;
    ASSERT_EQ(RunCapture(o), kCaptureOk);

    auto streams = ProbeStreams(o.out);
    ASSERT_EQ(streams.size(), 2u);
    // The order of the streams in the file is not assumed; the first one's type decides which is
    // which.
    auto& video = streams[0]["codec_type"] == "video" ? streams[0] : streams[1];
    auto& audio = streams[0]["codec_type"] == "video" ? streams[1] : streams[0];
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["width"], "800");
    EXPECT_EQ(video["height"], "600");
    EXPECT_EQ(video["r_frame_rate"], "25/1");
    // Two seconds at 25 fps.
    EXPECT_EQ(video["nb_frames"], "50");
    EXPECT_NEAR(std::atof(video["duration"].c_str()), 2.0, 0.01);
    EXPECT_EQ(audio["codec_type"], "audio");
    EXPECT_EQ(audio["codec_name"], "aac");
    // The tolerance is wider than for the picture because AAC stores sound in blocks of 1024
    // samples, about 23 ms each at 44100 Hz, so the track need not end exactly at 2 s.
    EXPECT_NEAR(std::atof(audio["duration"].c_str()), 2.0, 0.05);
}

TEST(CaptureVideo, SaysSoWhenFfmpegIsMissing)
{
    const char* saved = std::getenv("PATH");
    // The value is copied before setenv, which may invalidate the pointer that getenv returned.
    std::string path = saved != nullptr ? saved : "";
    setenv("PATH", "/nonexistent", 1);
    TempDir dir;
    VideoEncoder encoder;
    std::string error;
    bool opened = encoder.Open(dir / "v.mp4", 800, 600, 60, 0, 1, error);
    // PATH is put back before any check, so that later tests in this process can still find
    // ffmpeg.
    setenv("PATH", path.c_str(), 1);
    EXPECT_FALSE(opened);
    EXPECT_NE(error.find("ffmpeg not found"), std::string::npos) << error;
}

}  // namespace
