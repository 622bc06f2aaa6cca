// The music time a picture is drawn for, from the sound at the speaker to the
// pixels on the screen:
//
//   1. The output says which of its samples is at the speaker now
//      (AudioOutput::Heard: the sound server's own timing, or a clock
//      following the device's pulls).
//   2. The frame measures how long a picture takes from the moment its pass
//      reads the position to the middle of its time on the screen (the
//      display's delay, frame/display_timing.h), and hands that and the
//      viewer's offset (--av-offset) to AudioSetPictureTiming on every pass.
//   3. PictureSample turns the sample heard now into the sample heard while
//      the picture read now is on the screen: heard + display delay - offset,
//      the delay reached gradually (PictureDelay) and the result never going
//      back.
//   4. The show reads that sample through the audio library's calls, as its
//      controller does: BASS_ChannelGetPosition (the channel's bytes at that
//      sample), BASS_ChannelBytes2Seconds (seconds: the music time every
//      scene draws from), and BASS_ChannelGetLevel (the peak just before that
//      sample, the head's pulse).
//
// A stream still frees itself only once its end has been heard, not when the
// picture's sample reaches it.
#pragma once

#include <cstdint>

#include "platform/audio/output.h"

// The timing the position and level reads stand for from now on: the
// display's delay, seconds from a read to the picture seen, and the viewer's
// offset, seconds by which the picture is drawn for an earlier moment of the
// sound (negative: a later one). The first timing after BASS_Init holds at
// once; later ones are reached gradually. BASS_Init and BASS_Free forget it.
void AudioSetPictureTiming(double displayDelaySeconds, double offsetSeconds);

// How far ahead of the heard sample a picture's reads are. The first value
// holds at once; a new one is reached at no more than kSlewRate seconds per
// second, so that the music time never steps.
class PictureDelay {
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

// The sample a picture drawn now stands for.
class PictureSample {
public:
    explicit PictureSample(int rate) : rate_(rate) {}

    void SetTiming(double displayDelaySeconds, double offsetSeconds, AudioClock::time_point now);
    // `heard`: the output's sample at the speaker at `now`. Never less than
    // the last result, though the delay may shrink while the sound stands
    // still; unless the heard sample itself went back, which only a manual
    // clock does.
    int64_t For(int64_t heard, AudioClock::time_point now);
    void Reset();

private:
    int rate_;
    PictureDelay delay_;
    int64_t lastHeard_ = 0;   // samples
    int64_t lastShown_ = 0;   // samples
};
