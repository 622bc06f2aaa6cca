// The silent sink of a page, which has no threads: a timer of the page hands
// the sound to no one at the page clock's pace, so the heard position is the
// time since the start in frames. A hidden page's timers run once a second;
// each call catches up.
#include <emscripten/eventloop.h>

#include "platform/audio/audio_format.h"
#include "platform/audio/output.h"

namespace {

constexpr int kBlockFrames = 1024;              // about 23 ms
constexpr int kLeadFrames = 2 * kBlockFrames;   // decoded ahead of the clock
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

    bool Heard(AudioClock::time_point now, int64_t* frame) override
    {
        if (!started_)
            return false;
        *frame = FramesDueAt(now);
        return true;
    }

private:
    static void Wake(void* self) { static_cast<PageSilentSink*>(self)->Consume(); }

    int64_t FramesDueAt(AudioClock::time_point now) const
    {
        return static_cast<int64_t>(std::chrono::duration<double>(now - start_).count() * kSampleRate);
    }

    void Consume()
    {
        int64_t wanted = FramesDueAt(AudioClock::now()) + kLeadFrames;
        while (handed_ < wanted) {
            fill_(block_, kBlockFrames, context_);
            handed_ += kBlockFrames;
        }
    }

    AudioFill fill_ = nullptr;
    void* context_ = nullptr;
    long timer_ = 0;
    bool started_ = false;
    AudioClock::time_point start_{};
    int64_t handed_ = 0;
    int16_t block_[kBlockFrames * kChannels] = {};
};

}  // namespace

std::unique_ptr<AudioOutput> OpenSilentSink(int rate, AudioFill fill, void* context)
{
    auto sink = std::make_unique<PageSilentSink>();
    sink->Open(rate, fill, context);
    return sink;
}
