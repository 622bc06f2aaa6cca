// The offline frame clock: frame n starts at music time n / fps, the
// milliseconds between frames add up to whole seconds, and which frame is
// shown at a time, up to the show's end.
#include <gtest/gtest.h>

#include <cstdint>

#include "frame/frame_clock.h"
#include "show/schedule.h"

namespace {

TEST(CaptureClock, SixtyFramesStepSixteenSeventeenSeventeen)
{
    const Uint32 expected[] = {0, 16, 17, 17, 16, 17, 17};
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(FrameElapsedMs(n, 60), expected[n]) << "frame " << n;
}

TEST(CaptureClock, EverySecondOfFramesSumsToExactlyOneThousandMs)
{
    for (int fps : {1, 7, 24, 25, 30, 60, 144, 240}) {
        Uint32 total = 0;
        for (int n = 1; n <= 5 * fps; ++n) {
            int step = static_cast<int>(FrameElapsedMs(n, fps));
            EXPECT_TRUE(step == 1000 / fps || step == 1000 / fps + 1) << fps << " fps, frame " << n;
            total += static_cast<Uint32>(step);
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
    // The last frame of the show at 60 fps, one before the end's.
    const auto last = FirstFrameFrom(ShowEndSeconds(), 60) - 1;
    EXPECT_EQ(FrameSeconds(last, 60), static_cast<double>(last) / 60);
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
    // The show's end, 263.35 s, is the start of frame 15801 at 60 fps, though
    // 263.35 * 60 is not that in doubles; a hundredth of a second before it
    // the frame before that is shown.
    const double end = ShowEndSeconds();
    const int64_t endFrame = 15801;
    const Case cases[] = {
        {0, 60, 0, 0},         {1.0, 60, 60, 60},   {1.001, 60, 60, 61},         {0.999, 60, 59, 60},
        {0.29, 100, 29, 29},   {end - 0.01, 60, endFrame - 1, endFrame},      {end, 60, endFrame, endFrame},
        {0.7, 10, 7, 7},       {2.5, 1, 2, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameShownAt(c.seconds, c.fps), c.shown) << c.seconds << " s at " << c.fps << " fps";
        EXPECT_EQ(FirstFrameFrom(c.seconds, c.fps), c.first) << c.seconds << " s at " << c.fps << " fps";
    }
}

}  // namespace
