// The schedule of a loop that shows one frame per display refresh when its
// flips do not wait for the display: frame k is due k periods after the
// first, so the rate holds on average even when waits overshoot a little. A
// frame that ends after its successor was due starts the schedule afresh from
// then, rather than the loop catching up with a burst of frames.
#pragma once

#include <chrono>

constexpr int kUnknownRefreshFallbackHz = 60;  // when the display does not say

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // One frame per period of a display refreshing `refreshHz` times a
    // second; kUnknownRefreshFallbackHz when that is not a plausible rate.
    explicit FramePacer(int refreshHz);

    // When the next frame is due, for a frame that ended at `now`: the time
    // to wait until, `now` itself when it is already due.
    Clock::time_point NextFrameAt(Clock::time_point now);

    Clock::duration period() const { return period_; }

private:
    Clock::duration period_;
    Clock::time_point due_{};
    bool started_ = false;
};
