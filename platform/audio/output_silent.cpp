// Stands in for a device where there is none, or where the chosen one plays to
// no one: the sound is consumed at the steady clock's pace, so the heard
// position is the time since the start in samples, in steps of a fraction of
// a millisecond, whatever the load of the machine.
#include <atomic>
#include <thread>

#include "platform/audio/audio_format.h"
#include "platform/audio/output.h"

namespace {

constexpr int kBlockSamples = 1024;                    // about 23 ms
constexpr int kLeadSamples = 2 * kBlockSamples;         // decoded ahead of the clock
constexpr auto kWakePeriod = std::chrono::milliseconds(5);

class SilentSink : public AudioOutput {
public:
    ~SilentSink() override { Close(); }

    bool Open(int, AudioFill fill, void* context) override
    {
        fill_ = fill;
        context_ = context;
        return true;
    }

    void Start() override
    {
        if (running_.exchange(true))
            return;
        start_ = AudioClock::now();
        started_ = true;
        thread_ = std::thread([this] { Consume(); });
    }

    void Pause() override
    {
        if (running_.exchange(false))
            thread_.join();
    }

    // Also stops a sink still running at a fatal exit: a running thread cannot
    // outlive its object.
    void Close() override { Pause(); }

    bool Heard(AudioClock::time_point now, int64_t* sample) override
    {
        if (!started_)
            return false;
        *sample = SamplesDueAt(now);
        return true;
    }

private:
    int64_t SamplesDueAt(AudioClock::time_point now) const
    {
        return static_cast<int64_t>(std::chrono::duration<double>(now - start_).count() * kSampleRate);
    }

    void Consume()
    {
        int16_t block[kBlockSamples * kChannels];
        int64_t handed = 0;
        while (running_.load()) {
            int64_t wanted = SamplesDueAt(AudioClock::now()) + kLeadSamples;
            while (handed < wanted) {
                fill_(block, kBlockSamples, context_);
                handed += kBlockSamples;
            }
            std::this_thread::sleep_for(kWakePeriod);
        }
    }

    AudioFill fill_ = nullptr;
    void* context_ = nullptr;
    std::atomic<bool> running_{false};
    std::atomic<bool> started_{false};
    AudioClock::time_point start_{};
    std::thread thread_;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenSilentSink(int rate, AudioFill fill, void* context)
{
    auto sink = std::make_unique<SilentSink>();
    sink->Open(rate, fill, context);
    return sink;
}
