// The page's sound: Web Audio. A timer pulls the sound in chunks and schedules
// each on the page's AudioContext right after the one before (an
// AudioBufferSourceNode per chunk), keeping seconds of sound queued: a hidden
// page's timers run once a second, and a page busy for a moment must not leave
// the speaker without sound. The sample at the speaker is read from the
// context's output timestamp (the context time the speaker plays at a given
// moment of the page's clock), which includes the output latency the browser
// reports. With that much queued, the stream's own history no longer reaches
// back to the sample at the speaker, so the level is read from what this output
// mixed.
#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/audio/audio_format.h"
#include "platform/audio/output.h"
#include "platform/audio/output_web.h"
#include "platform/audio/stream.h"

namespace {

constexpr double kLeadSeconds = 3;            // queued ahead of the speaker
constexpr double kMostPerPumpSeconds = 1;     // pulled by one timer call at most, to keep each call short
constexpr double kPumpPeriodMs = 50;
constexpr int kChunkSamples = 4096;            // about 93 ms per scheduled buffer
constexpr int kMixedHistorySamples = 1 << 18;  // about 5.9 s of what was pulled: more than the lead

// The page's side. Module.audioContext is the page's context (made on the
// viewer's gesture, which browsers ask before they play sound); one is made
// here when the page has none. Module.webAudioOutput holds the state:
// `segments` maps context time to samples, one entry per stretch of sound
// scheduled without a gap (a new one starts after the queue ran dry).
EM_JS(int, webaudio_open, (int rate), {
    var Context = window.AudioContext || window.webkitAudioContext;
    var context = Module["audioContext"];
    if (!context) {
        if (!Context) return 0;
        try {
            context = new Context({sampleRate: rate});
        } catch (e) {
            return 0;
        }
        Module["audioContext"] = context;
    }
    if (context.state === "closed") return 0;
    var output = context.createGain();
    output.connect(context.destination);
    Module["webAudioOutput"] = {context: context, output: output, rate: rate, sources: [], segments: [], end: 0};
    return 1;
});

// Seconds of sound scheduled beyond the context's current time.
EM_JS(double, webaudio_queued_seconds, (), {
    var out = Module["webAudioOutput"];
    return Math.max(0, out.end - out.context.currentTime);
});

// Schedules `samples` samples of 16-bit stereo at `pcm`, sample `first` of
// the output, right after the previous chunk; or, the first time and when the
// previous chunk's end has passed, a moment ahead of the context's time.
EM_JS(void, webaudio_schedule, (const int16_t* pcm, int samples, double first), {
    var kStartAheadSeconds = 0.05;
    var out = Module["webAudioOutput"];
    var context = out.context;
    var buffer = context.createBuffer(2, samples, out.rate);
    var left = buffer.getChannelData(0);
    var right = buffer.getChannelData(1);
    var at = pcm >> 1;
    for (var i = 0; i < samples; i++, at += 2) {
        left[i] = HEAP16[at] / 32768;
        right[i] = HEAP16[at + 1] / 32768;
    }
    var segment = out.segments[out.segments.length - 1];
    var when = segment ? segment.time + (first - segment.sample) / out.rate : 0;
    if (!segment || when < context.currentTime) {
        when = Math.ceil((context.currentTime + kStartAheadSeconds) * out.rate) / out.rate;
        out.segments.push({time: when, sample: first});
    }
    var source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(out.output);
    source.onended = function() {
        var index = out.sources.indexOf(source);
        if (index >= 0) out.sources.splice(index, 1);
    };
    source.start(when);
    out.sources.push(source);
    out.end = when + samples / out.rate;
});

// The output's sample at the speaker at `nowMs` on the page's clock
// (performance.now()); -1 before the first scheduled sample is heard. The
// output timestamp is carried forward to `nowMs`, never past the context's
// own time (a context that stops stops the clock).
EM_JS(double, webaudio_heard_sample, (double nowMs), {
    var out = Module["webAudioOutput"];
    if (!out) return -1;
    var context = out.context;
    var stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
    var heard;
    if (stamp && stamp.performanceTime > 0)
        heard = Math.min(stamp.contextTime + (nowMs - stamp.performanceTime) / 1000, context.currentTime);
    else
        heard = context.currentTime - (context.outputLatency || 0) - (context.baseLatency || 0);
    for (var i = out.segments.length - 1; i >= 0; i--) {
        var segment = out.segments[i];
        if (segment.time <= heard) return segment.sample + (heard - segment.time) * out.rate;
    }
    return -1;
});

// Silence at once: every scheduled chunk stopped, the output cut off.
EM_JS(void, webaudio_stop, (), {
    var out = Module["webAudioOutput"];
    if (!out) return;
    out.sources.forEach(function(source) { source.stop(); });
    out.sources = [];
    out.output.disconnect();
});

EM_JS(void, webaudio_close, (), {
    delete Module["webAudioOutput"];
});

int Magnitude(int16_t sample)
{
    return sample < 0 ? -static_cast<int>(sample) : sample;
}

double NowMs(AudioClock::time_point now)
{
    return std::chrono::duration<double, std::milli>(now.time_since_epoch()).count();
}

class WebAudioOutput : public AudioOutput {
public:
    WebAudioOutput() : mixed_(static_cast<size_t>(kMixedHistorySamples) * kChannels) {}
    ~WebAudioOutput() override { Close(); }

    bool Open(int rate, AudioFill fill, void* context) override
    {
        fill_ = fill;
        context_ = context;
        open_ = webaudio_open(rate) != 0;
        return open_;
    }

    // The first pull comes a timer period later, once the caller has started
    // its streams, so the queue does not begin with seconds of silence.
    void Start() override
    {
        if (open_ && timer_ == 0)
            timer_ = emscripten_set_interval(Pump, kPumpPeriodMs, this);
    }

    void Pause() override
    {
        if (timer_ != 0) {
            emscripten_clear_interval(timer_);
            timer_ = 0;
        }
        if (open_)
            webaudio_stop();
    }

    void Close() override
    {
        if (!open_)
            return;
        Pause();
        webaudio_close();
        open_ = false;
    }

    bool Heard(AudioClock::time_point now, int64_t* sample) override
    {
        if (!open_)
            return false;
        double heard = webaudio_heard_sample(NowMs(now));
        if (heard < 0)
            return false;
        heard_ = std::max(heard_, std::min(static_cast<int64_t>(heard), handed_));
        *sample = heard_;
        return true;
    }

    // The peak over the window before the sample at the speaker, from what
    // was pulled: the stream's sample `position` is that sample.
    DWORD Level(AudioStream&, int64_t) override
    {
        int64_t end = std::min(heard_, handed_);
        int64_t from = std::max({end - AudioStream::kLevelWindowSamples, handed_ - kMixedHistorySamples, int64_t{0}});
        int left = 0;
        int right = 0;
        for (int64_t f = from; f < end; ++f) {
            size_t slot = static_cast<size_t>(f % kMixedHistorySamples) * kChannels;
            left = std::max(left, Magnitude(mixed_[slot]));
            right = std::max(right, Magnitude(mixed_[slot + 1]));
        }
        return static_cast<DWORD>(left) | (static_cast<DWORD>(right) << 16);
    }

private:
    static void Pump(void* self) { static_cast<WebAudioOutput*>(self)->PullAhead(); }

    void PullAhead()
    {
        double wanted = std::min(kLeadSeconds - webaudio_queued_seconds(), kMostPerPumpSeconds);
        for (double pulled = 0; pulled < wanted; pulled += static_cast<double>(kChunkSamples) / kSampleRate) {
            fill_(chunk_, kChunkSamples, context_);
            Remember(chunk_, kChunkSamples);
            webaudio_schedule(chunk_, kChunkSamples, static_cast<double>(handed_));
            handed_ += kChunkSamples;
        }
    }

    void Remember(const int16_t* pcm, int samples)
    {
        for (int i = 0; i < samples; ++i) {
            size_t slot = static_cast<size_t>((handed_ + i) % kMixedHistorySamples) * kChannels;
            mixed_[slot] = pcm[i * kChannels];
            mixed_[slot + 1] = pcm[i * kChannels + 1];
        }
    }

    AudioFill fill_ = nullptr;
    void* context_ = nullptr;
    bool open_ = false;
    long timer_ = 0;
    int64_t handed_ = 0;   // samples pulled so far
    int64_t heard_ = 0;    // the last sample reported at the speaker
    int16_t chunk_[kChunkSamples * kChannels] = {};
    std::vector<int16_t> mixed_;   // the last kMixedHistorySamples samples pulled, by sample number
};

}  // namespace

std::unique_ptr<AudioOutput> OpenWebAudioOutput(int rate, AudioFill fill, void* context)
{
    auto output = std::make_unique<WebAudioOutput>();
    if (!output->Open(rate, fill, context))
        return nullptr;
    return output;
}
