// The show on the offline driver, as the capture tool runs it: the frame time
// and carried milliseconds it hands the show, its stop at the show's end,
// frames equal to what the show draws on the manual clock, and two captures of
// the same range alike to the byte.
// Needs Linux: the capture tool is Linux's (fork, memfd, prctl, O_TMPFILE, /proc/self/fd).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame/frame_clock.h"
#include "programs/capture/png_writer.h"
#include "programs/offline_show.h"
#include "show/schedule.h"
#include "support/capture_runs.h"
#include "support/test_support.h"

namespace {

// The screen's pixels, row by row without padding.
std::vector<Uint32> Pixels(SDL_Surface* s)
{
    std::vector<Uint32> out;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            out.push_back(PixelAt(s, x, y));
    return out;
}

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
    for (const Case& c : cases) {
        OfflineShow capture(c.fps);
        ASSERT_TRUE(capture.RunTo(c.lastFrame));
        EXPECT_EQ(capture.FramesDone(), c.lastFrame + 1);
        EXPECT_EQ(capture.show.frameClockMs, c.clockMs) << c.fps << " fps, frame " << c.lastFrame;
        EXPECT_NEAR(capture.show.musicTime, static_cast<double>(c.lastFrame) / c.fps, 0.5 / 44100);
    }
}

TEST(OfflineShow, StopsWhenTheShowEnds)
{
    // At one frame a second, frame n is at n seconds: the last that starts
    // before the show's end (263.35 s) is frame 263, and the next one is the
    // first it does not run.
    OfflineShow capture(1);
    const int64_t frames = 264;
    EXPECT_EQ(capture.FrameCount(), frames);
    ASSERT_TRUE(capture.RunTo(frames - 1));
    EXPECT_EQ(capture.show.scene, kSceneCount - 1);
    EXPECT_FALSE(capture.Step()) << "the frame after the show's end ends the show";
    EXPECT_FALSE(capture.Step());
    EXPECT_EQ(capture.FramesDone(), frames);
}

// Frames of the capture at the given frame numbers, each after running every
// earlier frame.
std::map<int64_t, std::vector<Uint32>> Capture(int fps, const std::vector<int64_t>& frames)
{
    std::map<int64_t, std::vector<Uint32>> shots;
    OfflineShow capture(fps);
    for (int64_t n : frames) {
        EXPECT_TRUE(capture.RunTo(n));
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
        for (; n <= wanted; ++n) {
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
    std::vector<int64_t> frames;
    for (double T : times)
        frames.push_back(FrameShownAt(T, fps));
    auto captured = Capture(fps, frames);
    auto drawn = RigFrames(fps, frames);
    for (int64_t n : frames) {
        const std::vector<Uint32>& a = captured[n];
        const std::vector<Uint32>& b = drawn[n];
        ASSERT_EQ(a.size(), b.size());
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
    // Well, boat, drums (shaken every frame), piano, bed, credits animation,
    // and the last tenth of a second of the show.
    ExpectSameFrames(10, {130.0, 150.0, 160.3, 190.0, 220.0, 230.1, 245.0, ShowEndSeconds() - 0.1});
}

// FNV-1a of each frame's pixels from `first` to `last`.
std::vector<uint64_t> FrameHashes(int fps, int64_t first, int64_t last, const std::string& png)
{
    std::vector<uint64_t> hashes;
    OfflineShow capture(fps);
    for (int64_t n = first; n <= last; ++n) {
        EXPECT_TRUE(capture.RunTo(n));
        uint64_t h = 1469598103934665603ull;
        for (Uint32 p : Pixels(capture.screen()))
            h = (h ^ p) * 1099511628211ull;
        hashes.push_back(h);
    }
    std::string error;
    EXPECT_TRUE(WritePng(capture.screen(), png, error)) << error;
    return hashes;
}

TEST(Capture, TwoCapturesOfTheSameRangeAreIdentical)
{
    TempDir dir;
    // Across the change from the opening to the head, which pulses with the track.
    auto first = FrameHashes(30, FrameShownAt(29.0, 30), FrameShownAt(33.0, 30), dir / "a.png");
    auto second = FrameHashes(30, FrameShownAt(29.0, 30), FrameShownAt(33.0, 30), dir / "b.png");
    EXPECT_EQ(first, second);
    EXPECT_EQ(ReadBytes(dir / "a.png"), ReadBytes(dir / "b.png"));
    EXPECT_GT(std::set<uint64_t>(first.begin(), first.end()).size(), 10u) << "the frames should change";
}

}  // namespace
