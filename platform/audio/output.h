// Where the decoded sound goes. An output pulls blocks of sound through a fill
// callback, on a thread of its own, and knows which of the samples it pulled is
// at the speaker now: the show's clock. A new output (a sound server's own
// client library, the browser's audio) is one new file implementing this.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/win_types.h"

class AudioStream;

using AudioClock = std::chrono::steady_clock;

// Fills `samples` samples of interleaved 16-bit stereo; called on the output's thread.
using AudioFill = void (*)(int16_t* out, int samples, void* context);

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Opens the output at `rate` Hz; false where it is not available, with
    // nothing left open.
    virtual bool Open(int rate, AudioFill fill, void* context) = 0;
    // Starts pulling sound.
    virtual void Start() = 0;
    // Stops pulling at once: `fill` is not called again, and what the device
    // already holds is all that is still heard. Close still follows.
    virtual void Pause() = 0;
    // Stops pulling and closes; after it returns `fill` is not called again.
    virtual void Close() = 0;
    // The sample at the speaker at `now`, counted from the first sample pulled;
    // false while that is not known yet.
    virtual bool Heard(AudioClock::time_point now, int64_t* sample) = 0;
    // The level of the stream around `position` (its sample at the speaker).
    // Outputs that play the stream read it from what they pulled.
    virtual DWORD Level(AudioStream& stream, int64_t position);
};

using AudioOutputOpener = std::unique_ptr<AudioOutput> (*)(int rate, AudioFill fill, void* context);

// What the opening of an output is told and what it learns: `giveUp`, set
// from another thread, ends a wait for a sound server at once; `serverSilent`
// is set where a sound server took the connection and did not get ready in
// the time an output gives it.
struct OutputOpening {
    const std::atomic<bool>* giveUp = nullptr;
    bool serverSilent = false;

    bool GivenUp() const { return giveUp != nullptr && giveUp->load(); }
};

// The output BASS_Init plays through: the one set by AudioUseOutput; else,
// unless `device` is 0 (no sound), the system's (OpenDeviceOrSink). Where no
// device was wanted, the silent sink, with one diagnostic line (then
// `noDevice` is set).
std::unique_ptr<AudioOutput> OpenOutput(int device, int rate, AudioFill fill, void* context, bool* noDevice);
// The system's output, or where none opens the silent sink with one
// diagnostic line, one choice per platform: on Linux (output_opening.cpp) an
// output that plays at once while the system's is opened on a thread of its
// own (a sound server may take the connection and never answer); on Windows
// and in a page (output_opening_at_once.cpp) the system's, opened here.
std::unique_ptr<AudioOutput> OpenDeviceOrSink(int rate, AudioFill fill, void* context, bool* noDevice);
// The system's output opened here, or the silent sink with one diagnostic
// line (then `noDevice` is set).
std::unique_ptr<AudioOutput> OpenSystemOutputOrSink(int rate, AudioFill fill, void* context, OutputOpening& opening,
                                                    bool* noDevice);
// The system's output, one choice per platform: on the desktop
// (output_choice.cpp) the one VORNAK_AUDIO names ("pulse", "sdl" or
// "silent"), or else the first that opens of: the sound server's own library
// (where the build has it, and unless SDL_AUDIODRIVER asks for one of SDL's
// drivers), SDL's device; in a page (output_choice_web.cpp) its Web Audio.
// Null when none opens, or when `opening` was given up.
std::unique_ptr<AudioOutput> OpenSystemOutput(int rate, AudioFill fill, void* context, OutputOpening& opening);
// An output of the caller's choice for the next BASS_Init instead of a
// device: offline runs use the manual clock. Null goes back to the device.
void AudioUseOutput(AudioOutputOpener open);

// SDL's audio device; null when SDL has none. Its dummy driver plays to no
// one: then null too, with `playsToNoOne` set.
std::unique_ptr<AudioOutput> OpenSdlOutput(int rate, AudioFill fill, void* context, bool* playsToNoOne);
// A stream of the sound server (PulseAudio, or PipeWire's PulseAudio layer)
// through its own client library; null when no server answers, or when
// `opening` was given up. Built where libpulse is.
std::unique_ptr<AudioOutput> OpenPulseOutput(int rate, AudioFill fill, void* context, OutputOpening& opening);
// True where the sound server takes the connection and does not get ready in
// the time the libpulse output gives it (or until `opening` is given up).
// Built where libpulse is.
bool SoundServerSilent(const OutputOpening& opening);
// Consumes the sound at the steady clock's pace, silently, whatever the load.
std::unique_ptr<AudioOutput> OpenSilentSink(int rate, AudioFill fill, void* context);
