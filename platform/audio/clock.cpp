#include "platform/audio/clock.h"

#include <algorithm>

#include "platform/audio/audio_format.h"

void BlockClock::OnPull(int64_t handedBefore, int blockFrames, AudioClock::time_point now)
{
    std::lock_guard<std::mutex> guard(lock_);
    heardAtPull_ = std::max<int64_t>(0, handedBefore - blockFrames);
    cap_ = handedBefore;
    pullTime_ = now;
    running_ = true;
}

bool BlockClock::Heard(AudioClock::time_point now, int64_t* frame)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!running_)
        return false;
    double since = std::chrono::duration<double>(now - pullTime_).count();
    int64_t heard = std::min(heardAtPull_ + static_cast<int64_t>(since * kSampleRate), cap_);
    lastReported_ = std::max(lastReported_, heard);
    *frame = lastReported_;
    return true;
}
