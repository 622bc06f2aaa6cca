// The schedule of flips where the frame paces itself: one frame per refresh
// period on average, no burst after a late frame, 60 Hz when the display
// does not tell.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "frame/frame_pacer.h"

namespace {

using Clock = FramePacer::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// Microseconds from `start`.
long long Us(Clock::time_point t, Clock::time_point start)
{
    return std::chrono::duration_cast<microseconds>(t - start).count();
}

TEST(FramePacer, PeriodIsOneRefreshAndSixtyHertzWhenTheRateIsNotADisplays)
{
    struct Case {
        int reportedHz;
        long long periodUs;
    };
    const Case cases[] = {
        {60, 16667}, {75, 13333}, {144, 6944}, {50, 20000},
        {0, 16667}, {1, 16667}, {-5, 16667}, {5000, 16667},  // "default", nonsense
    };
    for (const Case& c : cases) {
        FramePacer pacer(c.reportedHz);
        EXPECT_NEAR(std::chrono::duration_cast<std::chrono::nanoseconds>(pacer.period()).count() / 1000.0,
                    c.periodUs, 1.0)
            << c.reportedHz << " Hz";
    }
}

TEST(FramePacer, FastFramesAreDueOnePeriodApartFromTheFirst)
{
    FramePacer pacer(50);  // 20 ms
    const Clock::time_point start = Clock::now();
    // Each frame ends a varying time into its period; the waits absorb it,
    // and a wait that overshoots does not shift the frames after it.
    const std::vector<int> endsAfterDueUs = {0, 3000, 19000, 500, 12000};
    Clock::time_point due = start;
    for (size_t k = 0; k < endsAfterDueUs.size(); ++k) {
        Clock::time_point next = pacer.NextFrameAt(due + microseconds(endsAfterDueUs[k]));
        EXPECT_EQ(Us(next, start), 20000LL * static_cast<long long>(k + 1)) << "frame " << k;
        due = next;
    }
}

TEST(FramePacer, ALateFrameStartsTheScheduleAfreshInsteadOfABurst)
{
    FramePacer pacer(50);  // 20 ms
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(Us(pacer.NextFrameAt(start), start), 20000);
    // The next frame ends 75 ms after the start: three periods were missed.
    const Clock::time_point late = start + milliseconds(75);
    EXPECT_EQ(pacer.NextFrameAt(late), late) << "due at once, not in the past";
    EXPECT_EQ(Us(pacer.NextFrameAt(late + milliseconds(2)), start), 95000) << "then one period after it";
    EXPECT_EQ(Us(pacer.NextFrameAt(start + milliseconds(96)), start), 115000);
}

}  // namespace
