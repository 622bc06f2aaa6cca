/*
 * Shifts the heard sample by a slowly changing delay to give the sample a picture stands for. The
 * delay moves only when asked for, by the clock time since it was last asked.
 */
#include "platform/audio/music_time.h"

#include <algorithm>
#include <cmath>

namespace {

double Seconds(AudioClock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

}  // namespace

void PictureDelay::Set(double seconds, AudioClock::time_point now)
{
    if (!set_) {
        set_ = true;
        applied_ = target_ = seconds;
        at_ = now;
        return;
    }
    // Settles the time so far towards the old target; otherwise it would count towards the new
    // one.
    At(now);
    target_ = seconds;
}

double PictureDelay::At(AudioClock::time_point now)
{
    if (set_ && now > at_) {
        // After 0.1 s the delay may move by at most 0.005 s, either way.
        const double step = kSlewRate * Seconds(now - at_);
        applied_ += std::clamp(target_ - applied_, -step, step);
        at_ = now;
    }
    return applied_;
}

void PictureSample::SetTiming(double displayDelaySeconds, double offsetSeconds, AudioClock::time_point now)
{
    delay_.Set(displayDelaySeconds - offsetSeconds, now);
}

int64_t PictureSample::For(int64_t heard, AudioClock::time_point now)
{
    if (heard < lastHeard_)
        lastShown_ = 0;
    const int64_t shown = heard + std::llround(delay_.At(now) * rate_);
    lastHeard_ = heard;
    lastShown_ = std::max(lastShown_, shown);
    return lastShown_;
}

void PictureSample::Reset()
{
    delay_.Reset();
    lastHeard_ = lastShown_ = 0;
}
