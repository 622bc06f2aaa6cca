// The heard position as the show reads it, built from what an output can tell:
// a steady position that follows the output's estimates without stepping or
// going back, the estimates of an output that pulls whole blocks, and the
// delay between the moment a position is read and the moment its picture is
// seen.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/audio/output.h"

// Follows an output's estimates of the frame at the speaker. The position
// runs at the nominal rate and bends its pace towards the estimate: at most
// kFastest times the nominal pace to catch up, down to standing still when
// the estimate falls behind. It never goes back, never passes the frames the
// device has been given, and while the output says its sound stands still it
// does not run past the estimate. Only when it is more than kJumpSeconds
// behind (the first reading aside) does it jump.
class SteadyPosition {
public:
    static constexpr double kFastest = 1.1;        // times the nominal pace
    static constexpr double kBendSeconds = 0.1;    // an error this large stops (or doubles) the pace
    static constexpr double kJumpSeconds = 0.25;   // further behind the estimate than this: jump to it

    explicit SteadyPosition(int rate) : rate_(rate) {}

    // The position at `now` (frames) given the output's `estimate` for `now`;
    // `running`: the sound moves; `limit`: the frames the device holds in all.
    // A `now` before the last one's gives the last position.
    int64_t Follow(AudioClock::time_point now, double estimate, bool running, double limit);
    // Forgets everything: the next Follow starts at its estimate.
    void Reset() { started_ = false; }

private:
    int rate_;
    bool started_ = false;
    AudioClock::time_point at_{};
    double position_ = 0;   // frames
};

// The heard position of an output that pulls whole blocks (SDL's device):
// when it pulls one, the frames handed before it, less one block still in
// front of the speaker, are heard. One pull's timing says little (a late
// callback, then a burst that refills the device), so the estimate is the
// median over the pulls of the last kWindowPulls of where the position would
// be had it run at the nominal rate since; the steady position follows it,
// up to all the frames handed, so a late callback does not stop it while the
// device still plays what it holds.
class BlockClock {
public:
    static constexpr size_t kWindowPulls = 48;   // about a second of 1024-frame blocks

    explicit BlockClock(int rate) : rate_(rate), position_(rate) {}

    // At a pull of `blockFrames` frames after `handedBefore` frames.
    void OnPull(int64_t handedBefore, int blockFrames, AudioClock::time_point now);
    // False until the first pull.
    bool Heard(AudioClock::time_point now, int64_t* frame);

private:
    std::mutex lock_;
    int rate_;
    std::deque<double> origins_;   // per pull: the steady clock's seconds at which frame 0 was heard
    int64_t handed_ = 0;           // frames, this pull's block included
    SteadyPosition position_;
};

// How far ahead of the heard position the show's reads are: the frame asks
// for the moment its picture will be seen. The first value holds at once; a
// new one is reached at no more than kSlewRate seconds per second, so the
// position the show reads never steps.
class PresentationDelay {
public:
    static constexpr double kSlewRate = 0.05;   // seconds of delay per second

    void Set(double seconds, AudioClock::time_point now);
    double At(AudioClock::time_point now);
    void Reset() { set_ = false; applied_ = target_ = 0; }

private:
    bool set_ = false;
    double target_ = 0;    // seconds
    double applied_ = 0;   // seconds
    AudioClock::time_point at_{};
};
