#include "platform/audio/clock.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/median.h"

namespace {

double Seconds(AudioClock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double SecondsOf(AudioClock::time_point t)
{
    return Seconds(t.time_since_epoch());
}

}  // namespace

int64_t SteadyPosition::Follow(AudioClock::time_point now, double estimate, bool running, double limit)
{
    if (!started_) {
        started_ = true;
        at_ = now;
        position_ = std::max(0.0, std::min(estimate, limit));
        return static_cast<int64_t>(position_);
    }
    if (now <= at_)
        return static_cast<int64_t>(position_);
    const double nominal = Seconds(now - at_) * rate_;
    const double error = estimate - (position_ + nominal);
    double next;
    if (error > kJumpSeconds * rate_) {
        next = estimate;
    } else {
        const double pace = std::clamp(1.0 + error / (kBendSeconds * rate_), 0.0, kFastest);
        next = position_ + nominal * pace;
        // The bend is for readings a frame apart. After a wait longer than
        // kBendSeconds (the output's thread held up, its stream run dry and
        // the sound resumed where it stopped) a slowed pace would leave the
        // position behind an estimate it had not reached: it goes as far as
        // the estimate, at the nominal pace at most.
        next = std::max(next, std::min(position_ + nominal, estimate));
    }
    if (!running)
        next = std::min(next, std::max(position_, estimate));
    next = std::min(next, limit);
    position_ = std::max(position_, next);
    at_ = now;
    return static_cast<int64_t>(position_);
}

void BlockClock::OnPull(int64_t handedBefore, int blockSamples, AudioClock::time_point now)
{
    std::lock_guard<std::mutex> guard(lock_);
    // The first pull has nothing before it, so the subtraction is held at 0.
    const int64_t heardAtPull = std::max<int64_t>(0, handedBefore - blockSamples);
    origins_.push_back(SecondsOf(now) - static_cast<double>(heardAtPull) / rate_);
    while (origins_.size() > kWindowPulls)
        origins_.pop_front();
    handed_ = handedBefore + blockSamples;
}

bool BlockClock::Heard(AudioClock::time_point now, int64_t* sample)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (origins_.empty())
        return false;
    const double estimate = (SecondsOf(now) - Median(origins_)) * rate_;
    *sample = position_.Follow(now, estimate, true, static_cast<double>(handed_));
    return true;
}
