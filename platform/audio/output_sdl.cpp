// SDL's audio device. SDL pulls one device buffer at a time and tells nothing
// of the latency behind it; the position heard is the block clock's.
#include <SDL.h>

#include <cstring>
#include <memory>

#include "platform/audio/audio_format.h"
#include "platform/audio/clock.h"
#include "platform/audio/output.h"
#include "platform/audio/sdl_audio_drivers.h"

namespace {

constexpr int kDeviceBufferSamples = 1024;   // about 23 ms
constexpr char kSilentDriver[] = "dummy";   // consumes sound in timed sleeps and plays it to no one

class SdlOutput : public AudioOutput {
public:
    // Succeeds only with a real device open. Both failures after SDL_InitSubSystem undo it here
    // and leave open_ false, so a later Close does not quit the subsystem a second time.
    bool Open(int rate, AudioFill fill, void* context) override
    {
        fill_ = fill;
        context_ = context;
        // Made before the device, because Pull and Heard use the clock without checking for null.
        clock_ = std::make_unique<BlockClock>(rate);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0)
            return false;
        // SDL has a current driver to name only once the audio subsystem is up.
        playsToNoOne_ = DriverPlaysToNoOne();
        if (playsToNoOne_ || !OpenDevice(rate)) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        open_ = true;
        return true;
    }

    bool PlaysToNoOne() const { return playsToNoOne_; }

    void Start() override { SDL_PauseAudio(0); }
    void Pause() override { SDL_PauseAudio(1); }

    void Close() override
    {
        if (!open_)
            return;
        // Closing the device ends the callbacks, so fill_ and its context are not called after
        // this.
        SDL_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        open_ = false;
    }

    bool Heard(AudioClock::time_point now, int64_t* sample) override { return clock_->Heard(now, sample); }

private:
    static bool DriverPlaysToNoOne()
    {
        char name[32];
        return SDL_AudioDriverName(name, sizeof name) != nullptr && std::strcmp(name, kSilentDriver) == 0;
    }

    bool OpenDevice(int rate)
    {
        SDL_AudioSpec wanted{};
        wanted.freq = rate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = kChannels;
        wanted.samples = kDeviceBufferSamples;
        wanted.callback = Pull;
        wanted.userdata = this;
        // With no obtained spec asked for, SDL converts to the hardware's format itself, and Pull
        // can count on the wanted one. The device opens paused, so pulling waits for Start.
        return SDL_OpenAudio(&wanted, nullptr) == 0;
    }

    static void Pull(void* self, Uint8* stream, int bytes)
    {
        auto* output = static_cast<SdlOutput*>(self);
        int samples = bytes / kBytesPerSample;
        // Before fill_ and the addition, so the time is the pull's own, without the mixing, and
        // handed_ is still the block's first sample: 0, then 1024 after a first block of 1024.
        output->clock_->OnPull(output->handed_, samples, AudioClock::now());
        output->fill_(reinterpret_cast<int16_t*>(stream), samples, output->context_);
        output->handed_ += samples;
    }

    AudioFill fill_ = nullptr;
    void* context_ = nullptr;
    bool open_ = false;
    bool playsToNoOne_ = false;
    int64_t handed_ = 0;   // samples pulled so far
    std::unique_ptr<BlockClock> clock_;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenSdlOutput(int rate, AudioFill fill, void* context, bool* playsToNoOne)
{
    // Must precede Open, where SDL settles on its driver.
    ChooseSdlAudioDrivers();
    auto output = std::make_unique<SdlOutput>();
    bool opened = output->Open(rate, fill, context);
    *playsToNoOne = output->PlaysToNoOne();
    // The flag is set on failure too, so a null result with it true means the silent driver was
    // turned down.
    if (!opened)
        return nullptr;
    return output;
}
