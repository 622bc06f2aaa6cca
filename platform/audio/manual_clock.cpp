/*
 * Stands in for a device with a position and level set by hand, held in atomics that every
 * instance shares. The opener drops the fill, so nothing is mixed and a channel's start sample
 * stays 0 after BASS_Init: the sample set here is then the channel's own.
 */
#include "platform/audio/manual_clock.h"

#include <atomic>
#include <cmath>

#include "platform/audio/audio_format.h"
#include "platform/audio/output.h"
#include "platform/audio/stream.h"

namespace {

std::atomic<int64_t> manualSamples{0};
std::atomic<bool> levelFixed{false};
std::atomic<DWORD> fixedLevel{0};

class ManualClock : public AudioOutput {
public:
    bool Open(int, AudioFill, void*) override { return true; }
    void Start() override {}
    void Pause() override {}
    void Close() override {}

    bool Heard(AudioClock::time_point, int64_t* sample) override
    {
        *sample = manualSamples.load();
        return true;
    }

    // Nothing plays the stream, so the stretch before the position is decoded now.
    DWORD Level(AudioStream& stream, int64_t position) override
    {
        if (levelFixed.load())
            return fixedLevel.load();
        // Must come before the peak is read, which relies on decoded history.
        stream.DecodeRange(position - AudioStream::kLevelWindowSamples, position);
        return stream.PeakLevel(position);
    }
};

std::unique_ptr<AudioOutput> OpenManualClock(int, AudioFill, void*)
{
    return std::make_unique<ManualClock>();
}

}  // namespace

void AudioUseManualClock(bool on)
{
    AudioUseOutput(on ? OpenManualClock : nullptr);
}

void AudioSetManualPosition(double seconds)
{
    manualSamples = static_cast<int64_t>(std::llround(seconds * kSampleRate));
}

void AudioSetManualLevel(DWORD level)
{
    // The level is stored before the flag, so a reader that sees the flag set gets this level, not
    // an older one.
    fixedLevel = level;
    levelFixed = true;
}

void AudioUseTrackLevel()
{
    levelFixed = false;
}
