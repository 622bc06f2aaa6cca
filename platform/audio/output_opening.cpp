// The desktop's device: the system's output opened on a thread of its own, so
// that the show starts at once and a sound server that takes the connection
// and never answers holds up nothing but the sound, and Escape ends the show
// even then. Until the output is there, a silent sink keeps the time (the
// show's clock runs from the steady clock); the output then plays on from the
// sample the sink had reached, as a reconnection does, and the heard position
// bends towards the output's without going back.
#include <SDL.h>
#include <SDL_thread.h>

#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

#include "platform/audio/audio_format.h"
#include "platform/audio/clock.h"
#include "platform/audio/output.h"
#include "platform/audio/sdl_audio_drivers.h"
#include "platform/debug_print.h"

namespace {

// Close's wait for an opening that does not give up (a library's own wait,
// which nothing can end); past it the opening is left to finish by itself.
constexpr auto kLeaveOpeningAfter = std::chrono::milliseconds(250);
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

double Seconds(AudioClock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Shared by the output and the thread that opens the system's: the thread
// may outlive the output.
struct Opening {
    int rate = 0;
    AudioFill fill = nullptr;
    void* fillContext = nullptr;
    std::atomic<bool> giveUp{false};

    // The outputs' side, under `lock`, which is held while they are called.
    std::mutex lock;
    std::unique_ptr<AudioOutput> sink;    // until the system's output joins
    std::unique_ptr<AudioOutput> output;  // the system's, once it has joined
    bool started = false;
    bool paused = false;
    bool closed = false;
    int64_t outputBase = 0;  // the mix's sample the output's sample 0 stands for
    SteadyPosition position{kSampleRate};
    bool read = false;
    double lastPosition = 0;  // samples
    AudioClock::time_point lastReadAt{};

    // The fills' side, under `fillLock`, never held while an output is called.
    std::mutex fillLock;
    bool joined = false;    // the system's output plays the mix
    bool filling = true;    // false once closed
    int64_t mixed = 0;      // samples of the mix handed out, to the sink and then the output
    int64_t outputPulled = 0;  // silence the system's output pulled before it joined

    // The opening's end.
    std::mutex doneLock;
    std::condition_variable doneSignal;
    bool done = false;
};

void Silence(int16_t* out, int samples)
{
    std::memset(out, 0, static_cast<size_t>(samples) * kBytesPerSample);
}

// The sink's fill: the mix, until the system's output joins.
void SinkFill(int16_t* out, int samples, void* self)
{
    auto* o = static_cast<Opening*>(self);
    std::lock_guard<std::mutex> guard(o->fillLock);
    if (!o->filling || o->joined)
        return Silence(out, samples);
    o->fill(out, samples, o->fillContext);
    o->mixed += samples;
}

// The system's output's fill: silence until it joins (an output may pull its
// first blocks while it opens), then the mix.
void OutputFill(int16_t* out, int samples, void* self)
{
    auto* o = static_cast<Opening*>(self);
    std::lock_guard<std::mutex> guard(o->fillLock);
    if (!o->filling || !o->joined) {
        if (!o->joined)
            o->outputPulled += samples;
        return Silence(out, samples);
    }
    o->fill(out, samples, o->fillContext);
    o->mixed += samples;
}

// Under o.lock: the sink stops, and the output plays on from the mix's next sample.
void Join(Opening& o, std::unique_ptr<AudioOutput> output)
{
    o.sink->Pause();
    {
        std::lock_guard<std::mutex> guard(o.fillLock);
        o.joined = true;
        o.outputBase = o.mixed - o.outputPulled;
    }
    o.sink->Close();
    o.sink.reset();
    o.output = std::move(output);
    if (o.started && !o.paused)
        o.output->Start();
}

// Where no device opens, the sink plays on.
void OpenTheSystemsOutput(const std::shared_ptr<Opening>& o)
{
    OutputOpening opening;
    opening.giveUp = &o->giveUp;
    std::unique_ptr<AudioOutput> output = OpenSystemOutput(o->rate, OutputFill, o.get(), opening);
    if (output == nullptr) {
        if (!opening.GivenUp())
            DebugPrint("No audio output device: playing silently\n");
        return;
    }
    std::unique_lock<std::mutex> guard(o->lock);
    if (o->closed) {
        guard.unlock();
        output->Close();
        return;
    }
    Join(*o, std::move(output));
}

// The opening's thread is one of SDL's: SDL keeps state for each thread that
// calls it (its error text), and frees it only for threads of its own.
int OpenOnItsThread(void* data)
{
    const std::unique_ptr<std::shared_ptr<Opening>> owned(static_cast<std::shared_ptr<Opening>*>(data));
    Opening& o = **owned;
    OpenTheSystemsOutput(*owned);
    std::lock_guard<std::mutex> guard(o.doneLock);
    o.done = true;
    o.doneSignal.notify_all();
    return 0;
}

class OpeningOutput final : public AudioOutput {
public:
    ~OpeningOutput() override { Close(); }

    bool Open(int rate, AudioFill fill, void* context) override
    {
        opening_ = std::make_shared<Opening>();
        opening_->rate = rate;
        opening_->fill = fill;
        opening_->fillContext = context;
        opening_->position = SteadyPosition(rate);
        opening_->sink = OpenSilentSink(rate, SinkFill, opening_.get());
        PrepareSdlAudioDriverChoice();
        auto* shared = new std::shared_ptr<Opening>(opening_);
        opener_ = SDL_CreateThread(OpenOnItsThread, shared);
        if (opener_ == nullptr)
            OpenOnItsThread(shared);
        return true;
    }

    void Start() override
    {
        std::lock_guard<std::mutex> guard(opening_->lock);
        opening_->started = true;
        if (!opening_->closed)
            Playing().Start();
    }

    void Pause() override
    {
        std::lock_guard<std::mutex> guard(opening_->lock);
        opening_->paused = true;
        if (!opening_->closed)
            Playing().Pause();
    }

    void Close() override
    {
        if (opening_ == nullptr || opening_->closed)
            return;
        std::unique_ptr<AudioOutput> sink, output;
        {
            std::lock_guard<std::mutex> guard(opening_->lock);
            opening_->closed = true;
            opening_->giveUp = true;
            sink = std::move(opening_->sink);
            output = std::move(opening_->output);
        }
        if (sink != nullptr)
            sink->Close();
        if (output != nullptr)
            output->Close();
        {
            std::lock_guard<std::mutex> guard(opening_->fillLock);
            opening_->filling = false;
        }
        LetTheOpeningGo();
    }

    bool Heard(AudioClock::time_point now, int64_t* sample) override
    {
        std::lock_guard<std::mutex> guard(opening_->lock);
        Opening& o = *opening_;
        if (o.closed)
            return false;
        double estimate = 0;
        if (!Estimate(now, &estimate))
            return false;
        *sample = o.position.Follow(now, estimate, o.started && !o.paused, kNoLimit);
        o.read = true;
        o.lastPosition = static_cast<double>(*sample);
        o.lastReadAt = now;
        return true;
    }

private:
    // Under the lock: the output that plays now.
    AudioOutput& Playing() { return opening_->output != nullptr ? *opening_->output : *opening_->sink; }

    // Under the lock: the mix's sample at the speaker at `now` by the output
    // that plays; while a joined output cannot tell yet, where the position
    // was, run on.
    bool Estimate(AudioClock::time_point now, double* estimate)
    {
        Opening& o = *opening_;
        int64_t heard = 0;
        if (Playing().Heard(now, &heard)) {
            *estimate = static_cast<double>(heard + (o.output != nullptr ? o.outputBase : 0));
            return true;
        }
        if (o.output == nullptr || !o.read)
            return false;
        const bool running = o.started && !o.paused;
        *estimate = o.lastPosition + (running ? Seconds(now - o.lastReadAt) * o.rate : 0.0);
        return true;
    }

    void LetTheOpeningGo()
    {
        if (opener_ == nullptr)
            return;
        std::unique_lock<std::mutex> guard(opening_->doneLock);
        const bool done = opening_->doneSignal.wait_for(guard, kLeaveOpeningAfter, [this] { return opening_->done; });
        guard.unlock();
        if (done)
            SDL_WaitThread(opener_, nullptr);
        opener_ = nullptr;
    }

    std::shared_ptr<Opening> opening_;
    SDL_Thread* opener_ = nullptr;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenDeviceOrSink(int rate, AudioFill fill, void* context, bool* noDevice)
{
    *noDevice = false;
    auto output = std::make_unique<OpeningOutput>();
    output->Open(rate, fill, context);
    return output;
}
