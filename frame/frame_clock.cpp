/*
 * Converts between frame numbers and music time, using integers for milliseconds and tolerant
 * doubles for seconds.
 */
#include "frame/frame_clock.h"

#include <cmath>

namespace {

constexpr int64_t kMsPerSecond = 1000;
// Frames: absorbs the rounding of a decimal time times the frame rate
// (0.29 * 100 = 28.999999999999996).
constexpr double kFrameTolerance = 1e-6;

}  // namespace

double FrameSeconds(int64_t frame, int fps)
{
    return static_cast<double>(frame) / fps;
}

int64_t MillisecondsAt(int64_t frame, int fps)
{
    return frame * kMsPerSecond / fps;
}

Uint32 FrameElapsedMs(int64_t frame, int fps)
{
    if (frame <= 0)
        return 0;
    // Subtracting rounded totals keeps the sum from drifting: at 60 fps frame 2 gets 33 - 16 = 17.
    return static_cast<Uint32>(MillisecondsAt(frame, fps) - MillisecondsAt(frame - 1, fps));
}

int64_t FrameShownAt(double seconds, int fps)
{
    return static_cast<int64_t>(std::floor(seconds * fps + kFrameTolerance));
}

int64_t FirstFrameFrom(double seconds, int fps)
{
    // The product can land just above a whole frame: 0.07 * 100 gives 7.000000000000001, which
    // would otherwise round up to 8.
    return static_cast<int64_t>(std::ceil(seconds * fps - kFrameTolerance));
}
