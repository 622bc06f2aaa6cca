// The silent sink of a page, which has no threads: a timer of the page hands
// the sound to no one at the page clock's pace, so the heard position is the
// time since the start in samples. A hidden page's timers run once a second;
// each call catches up.
#include <emscripten/eventloop.h>

#include "platform/audio/audio_format.h"
#include "platform/audio/output.h"

namespace {

constexpr int kBlockSamples = 1024;              // about 23 ms
constexpr int kLeadSamples = 2 * kBlockSamples;   // decoded ahead of the clock
constexpr double kWakePeriodMs = 5;

class PageSilentSink : public AudioOutput {
public:
    ~PageSilentSink() override { Close(); }

    bool Open(int, AudioFill fill, void* context) override
    {
        fill_ = fill;
        context_ = context;
        return true;
    }

    void Start() override
    {
        if (timer_ != 0)
            return;
        start_ = AudioClock::now();
        started_ = true;
        timer_ = emscripten_set_interval(Wake, kWakePeriodMs, this);
    }

    void Pause() override
    {
        if (timer_ != 0)
            emscripten_clear_interval(timer_);
        timer_ = 0;
    }

    void Close() override { Pause(); }

    bool Heard(AudioClock::time_point now, int64_t* sample) override
    {
        if (!started_)
            return false;
        *sample = SamplesDueAt(now);
        return true;
    }

private:
    static void Wake(void* self) { static_cast<PageSilentSink*>(self)->Consume(); }

    int64_t SamplesDueAt(AudioClock::time_point now) const
    {
        return static_cast<int64_t>(std::chrono::duration<double>(now - start_).count() * kSampleRate);
    }

    void Consume()
    {
        int64_t wanted = SamplesDueAt(AudioClock::now()) + kLeadSamples;
        while (handed_ < wanted) {
            fill_(block_, kBlockSamples, context_);
            handed_ += kBlockSamples;
        }
    }

    AudioFill fill_ = nullptr;
    void* context_ = nullptr;
    long timer_ = 0;
    bool started_ = false;
    AudioClock::time_point start_{};
    int64_t handed_ = 0;
    int16_t block_[kBlockSamples * kChannels] = {};
};

}  // namespace

std::unique_ptr<AudioOutput> OpenSilentSink(int rate, AudioFill fill, void* context)
{
    auto sink = std::make_unique<PageSilentSink>();
    sink->Open(rate, fill, context);
    return sink;
}
