// Where the sound goes: an audio output pulls frames from the stream through
// a fill callback on its own thread and tells which frame is at the speaker.
// (The interface as sketched for the audio layer's split; the layer's own
// header replaces this one when it lands.)
#pragma once

#include <chrono>
#include <cstdint>

using AudioClock = std::chrono::steady_clock;
// Fills `frames` frames of interleaved 16-bit stereo at the track's rate;
// called on the output's thread.
using AudioFill = void (*)(int16_t* out, int frames, void* context);

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual const char* Name() const = 0;
    virtual bool Open(int rate, AudioFill fill, void* context) = 0;  // false: not available, nothing left open
    virtual void Start() = 0;
    virtual void Close() = 0;  // after it returns, fill is never called again
    // The output frame (counted from the first frame pulled) at the speaker at
    // `now`, latency of server and device included; false when not known yet.
    virtual bool Heard(AudioClock::time_point now, int64_t* frame) = 0;
};
