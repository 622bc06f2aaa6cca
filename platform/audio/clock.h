// The heard position, built from what an output can tell: a steady position
// that follows the output's estimates without stepping or going back, and the
// estimates of an output that pulls whole blocks. What a picture stands for is
// music_time.h's.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/audio/output.h"

// Follows an output's estimates of the sample at the speaker. The position
// runs at the nominal rate and bends its pace towards the estimate: at most
// kFastest times the nominal pace to catch up, down to standing still when
// the estimate falls behind, but never so slow that it ends a reading behind
// an estimate it stood before. It never goes back, never passes the samples
// the device has been given, and while the output says its sound stands
// still it does not run past the estimate. Only when it is more than
// kJumpSeconds behind (the first reading aside) does it jump.
class SteadyPosition {
public:
    static constexpr double kFastest = 1.1;        // times the nominal pace
    static constexpr double kBendSeconds = 0.1;    // an error this large stops (or doubles) the pace
    static constexpr double kJumpSeconds = 0.25;   // further behind the estimate than this: jump to it

    explicit SteadyPosition(int rate) : rate_(rate) {}

    // The position at `now` (samples) given the output's `estimate` for `now`;
    // `running`: the sound moves; `limit`: the samples the device holds in all.
    // A `now` before the last one's gives the last position.
    int64_t Follow(AudioClock::time_point now, double estimate, bool running, double limit);
    // Forgets everything: the next Follow starts at its estimate.
    void Reset() { started_ = false; }

private:
    int rate_;
    bool started_ = false;
    AudioClock::time_point at_{};
    double position_ = 0;   // samples
};

// The heard position of an output that pulls whole blocks (SDL's device):
// when it pulls one, the samples handed before it, less one block still in
// front of the speaker, are heard. One pull's timing says little (a late
// callback, then a burst that refills the device), so the estimate is the
// median over the pulls of the last kWindowPulls of where the position would
// be had it run at the nominal rate since; the steady position follows it,
// up to all the samples handed, so a late callback does not stop it while the
// device still plays what it holds.
class BlockClock {
public:
    static constexpr size_t kWindowPulls = 48;   // about a second of 1024-sample blocks

    explicit BlockClock(int rate) : rate_(rate), position_(rate) {}

    // At a pull of `blockSamples` samples after `handedBefore` samples.
    void OnPull(int64_t handedBefore, int blockSamples, AudioClock::time_point now);
    // False until the first pull.
    bool Heard(AudioClock::time_point now, int64_t* sample);

private:
    std::mutex lock_;
    int rate_;
    std::deque<double> origins_;   // per pull: the steady clock's seconds at which sample 0 was heard
    int64_t handed_ = 0;           // samples, this pull's block included
    SteadyPosition position_;
};
