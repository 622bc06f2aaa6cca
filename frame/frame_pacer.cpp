#include "frame/frame_pacer.h"

namespace {

// Rates outside this range are not a display's (Windows reports 0 or 1 for
// "the hardware's default").
constexpr int kMinRefreshHz = 24;
constexpr int kMaxRefreshHz = 1000;

int PlausibleRefreshHz(int hz)
{
    return hz >= kMinRefreshHz && hz <= kMaxRefreshHz ? hz : kUnknownRefreshFallbackHz;
}

}  // namespace

FramePacer::FramePacer(int refreshHz)
    : period_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / PlausibleRefreshHz(refreshHz))))
{
}

FramePacer::Clock::time_point FramePacer::NextFrameAt(Clock::time_point now)
{
    if (!started_) {
        due_ = now;
        started_ = true;
    }
    due_ += period_;
    if (due_ < now)
        due_ = now;
    return due_;
}
