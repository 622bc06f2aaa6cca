#include "platform/audio/output_pulse.h"

#include <algorithm>
#include <limits>
#include <thread>

#include "platform/audio/audio_format.h"
#include "platform/audio/pulse_report_age.h"
#include "platform/audio/stream_timing.h"
#include "platform/debug_print.h"
#include "platform/thread_priority.h"

namespace {

constexpr int kSkipChunkSamples = 1024;
constexpr auto kOpenPoll = std::chrono::milliseconds(2);
constexpr pa_usec_t kUsPerMs = 1000;
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

double Seconds(AudioClock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

}  // namespace

void PulseOutput::OnContextState(pa_context* context, void* self)
{
    auto* out = static_cast<PulseOutput*>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        out->CreateStream();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        out->Lost();
        break;
    default:
        break;
    }
    pa_threaded_mainloop_signal(out->loop_, 0);
}

void PulseOutput::OnStreamState(pa_stream* stream, void* self)
{
    auto* out = static_cast<PulseOutput*>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        out->ready_ = true;
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        out->Lost();
        break;
    default:
        break;
    }
    pa_threaded_mainloop_signal(out->loop_, 0);
}

void PulseOutput::OnWrite(pa_stream*, size_t bytes, void* self)
{
    static_cast<PulseOutput*>(self)->Write(bytes);
}

void PulseOutput::OnUnderflow(pa_stream* stream, void* self)
{
    auto* out = static_cast<PulseOutput*>(self);
    if (stream == out->stream_ && out->StreamPlaying())
        DebugPrint("%s: silence until the show's next block reaches it\n", kRanDryNotice);
}

void PulseOutput::OnReconnectTime(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* self)
{
    auto* out = static_cast<PulseOutput*>(self);
    api->time_free(event);
    out->reconnect_ = nullptr;
    out->Drop();
    if (!out->closing_ && !out->Connect())
        out->Lost();
}

// Until a new connection is ready (its stream then starts where the position
// is), the sound the position has run through is taken from fill and dropped.
void PulseOutput::OnKeepUpTime(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* self)
{
    auto* out = static_cast<PulseOutput*>(self);
    if (out->closing_ || !out->away_) {
        api->time_free(event);
        out->keepUp_ = nullptr;
        return;
    }
    if (out->context_ == nullptr || pa_context_get_state(out->context_) != PA_CONTEXT_READY)
        out->SkipTo(static_cast<int64_t>(out->AwayEstimate(AudioClock::now())));
    struct timeval at;
    pa_gettimeofday(&at);
    pa_timeval_add(&at, static_cast<pa_usec_t>(kKeepUpPeriod.count()) * 1000);
    api->time_restart(event, &at);
}

// Asks for the stream's timing every kTimingPeriod, one question at a time.
void PulseOutput::OnTimingTime(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* self)
{
    auto* out = static_cast<PulseOutput*>(self);
    out->AskTiming();
    struct timeval at;
    pa_gettimeofday(&at);
    pa_timeval_add(&at, static_cast<pa_usec_t>(kTimingPeriod.count()) * kUsPerMs);
    api->time_restart(event, &at);
}

void PulseOutput::OnTiming(pa_stream* stream, int success, void* self)
{
    auto* out = static_cast<PulseOutput*>(self);
    if (success && stream == out->stream_ && !out->closing_)
        out->NoteTiming();
}

void PulseOutput::AskTiming()
{
    if (timingAsked_ != nullptr) {
        if (pa_operation_get_state(timingAsked_) == PA_OPERATION_RUNNING)
            return;
        pa_operation_unref(timingAsked_);
        timingAsked_ = nullptr;
    }
    if (!closing_ && ready_ && stream_ != nullptr)
        timingAsked_ = pa_stream_update_timing_info(stream_, OnTiming, this);
}

// The report's moment is the server's wall clock when it took its indices:
// on the steady clock, that long before now.
void PulseOutput::NoteTiming()
{
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    if (timing == nullptr || timing->read_index_corrupt || !written_)
        return;
    const auto now = AudioClock::now();
    const pa_usec_t ageUs = ReportAgeUs(*timing);
    const double sample =
        ReportedSample(streamBase_, timing->read_index / static_cast<int64_t>(kBytesPerSample), timing->sink_usec, rate_);
    reported_->OnReport(now - std::chrono::microseconds(ageUs), sample, timing->playing != 0 && StreamPlaying());
    NoteSinkLatency();
}

// On the mainloop's thread (or under its lock): a fresh context to the server.
bool PulseOutput::Connect()
{
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "VORNAK");
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "video");
    context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "VORNAK", props);
    pa_proplist_free(props);
    if (context_ == nullptr)
        return false;
    pa_context_set_state_callback(context_, OnContextState, this);
    return pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
}

void PulseOutput::CreateStream()
{
    written_ = false;
    streamBase_ = pulled_;
    reported_->Forget();
    const pa_sample_spec spec = {PA_SAMPLE_S16LE, static_cast<uint32_t>(rate_), kChannels};
    stream_ = pa_stream_new(context_, "VORNAK", &spec, nullptr);
    if (stream_ == nullptr) {
        Lost();
        return;
    }
    pa_stream_set_state_callback(stream_, OnStreamState, this);
    pa_stream_set_write_callback(stream_, OnWrite, this);
    pa_stream_set_underflow_callback(stream_, OnUnderflow, this);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kBufferDepth.count() * kUsPerMs, &spec));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(pa_usec_to_bytes(kRefill.count() * kUsPerMs, &spec));
    attr.fragsize = static_cast<uint32_t>(-1);
    // The depth is the stream's own buffer, not the whole latency (asked as
    // the latency, the server would shrink the buffer to make room for the
    // sink's). Early requests keep it full: the server asks as soon as
    // kRefill has played, and PipeWire's layer then runs the stream at that
    // period instead of at the buffer's depth, whose long periods disturb the
    // timing of every stream on the sink.
    int flags = PA_STREAM_EARLY_REQUESTS;
    if (!started_)
        flags |= PA_STREAM_START_CORKED;
    if (pa_stream_connect_playback(stream_, nullptr, &attr, static_cast<pa_stream_flags_t>(flags), nullptr,
                                   nullptr) < 0)
        Lost();
}

// All the server asked for, in as many blocks as its memory hands out: a
// request left short is not asked again, and the buffer would stay that short.
void PulseOutput::Write(size_t bytes)
{
    if (closing_ || paused_ || stream_ == nullptr)
        return;
    // Here, and not in the context's first callback: that one runs on the
    // thread that connects, the show's own.
    if (!prioritised_ && pa_threaded_mainloop_in_thread(loop_)) {
        prioritised_ = true;
        RaiseThreadToSoundPriority();
    }
    if (!written_)
        StartStream();
    NoteSinkLatency();
    while (bytes >= kBytesPerSample) {
        void* data = nullptr;
        size_t size = bytes;
        if (pa_stream_begin_write(stream_, &data, &size) < 0 || data == nullptr || size < kBytesPerSample)
            return;
        const int samples = static_cast<int>(size / kBytesPerSample);
        const size_t filled = static_cast<size_t>(samples) * kBytesPerSample;
        fill_(static_cast<int16_t*>(data), samples, fillContext_);
        pulled_ += samples;
        if (pa_stream_write(stream_, data, filled, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        bytes -= std::min(bytes, filled);
    }
}

// At the stream's first block. After a reconnection the stream starts where
// the position will be when its sound is heard: the samples the position ran
// through while the server was away are taken from fill and dropped.
void PulseOutput::StartStream()
{
    written_ = true;
    if (away_ && position_ != nullptr)
        SkipTo(ResumedStreamStart(AwayEstimate(AudioClock::now()), sinkLatencyUs_, rate_));
    streamBase_ = pulled_;
    reported_->Forget();
}

void PulseOutput::NoteSinkLatency()
{
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    if (timing != nullptr && timing->sink_usec > 0)
        sinkLatencyUs_ = timing->sink_usec;
}

void PulseOutput::SkipTo(int64_t sample)
{
    int16_t scratch[kSkipChunkSamples * kChannels];
    while (pulled_ < sample) {
        const int samples = static_cast<int>(std::min<int64_t>(kSkipChunkSamples, sample - pulled_));
        fill_(scratch, samples, fillContext_);
        pulled_ += samples;
    }
}

// The server went away (or refused the stream): the position runs on from
// where it was, and a new connection is tried soon. This runs inside the
// stream's and the context's own callbacks, where freeing them pulls them
// from under libpulse: they are only silenced here, and let go of when the
// new connection is made.
void PulseOutput::Lost()
{
    if (!opened_) {
        failed_ = true;
        return;
    }
    ready_ = false;
    if (!away_ && !closing_) {
        away_ = true;
        DebugPrint("Sound server connection lost: the show plays on and the sound comes back with the server\n");
    }
    if (closing_)
        return;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    struct timeval at;
    if (keepUp_ == nullptr) {
        pa_gettimeofday(&at);
        pa_timeval_add(&at, static_cast<pa_usec_t>(kKeepUpPeriod.count()) * 1000);
        keepUp_ = api->time_new(api, &at, OnKeepUpTime, this);
    }
    if (reconnect_ != nullptr)
        return;
    pa_gettimeofday(&at);
    pa_timeval_add(&at, static_cast<pa_usec_t>(kReconnectPeriod.count()) * 1000);
    Silence();
    reconnect_ = api->time_new(api, &at, OnReconnectTime, this);
}

// No more calls from the stream and the context.
void PulseOutput::Silence()
{
    if (stream_ != nullptr) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
    }
    if (context_ != nullptr)
        pa_context_set_state_callback(context_, nullptr, nullptr);
}

// Lets go of the stream and the context, without waiting for the server;
// never from inside their callbacks.
void PulseOutput::Drop()
{
    Silence();
    if (timingAsked_ != nullptr) {
        pa_operation_cancel(timingAsked_);
        pa_operation_unref(timingAsked_);
        timingAsked_ = nullptr;
    }
    if (stream_ != nullptr) {
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    if (context_ != nullptr) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
}

bool PulseOutput::Open(int rate, AudioFill fill, void* context)
{
    OutputOpening opening;
    return Open(rate, fill, context, opening);
}

bool PulseOutput::Open(int rate, AudioFill fill, void* context, OutputOpening& opening)
{
    if (loop_ != nullptr || fill == nullptr || rate <= 0)
        return false;
    rate_ = rate;
    fill_ = fill;
    fillContext_ = context;
    reported_ = std::make_unique<ReportedPosition>(rate);
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr)
        return false;
    pa_threaded_mainloop_lock(loop_);
    bool ok = Connect() && pa_threaded_mainloop_start(loop_) >= 0;
    const auto deadline = AudioClock::now() + kOpenLimit;
    while (ok && !ready_ && !failed_ && !opening.GivenUp() && AudioClock::now() < deadline) {
        pa_threaded_mainloop_unlock(loop_);
        std::this_thread::sleep_for(kOpenPoll);
        pa_threaded_mainloop_lock(loop_);
    }
    if (ok && !ready_ && !failed_ && !opening.GivenUp())
        opening.serverSilent = true;
    ok = ok && ready_;
    opened_ = ok;
    if (ok) {
        position_ = std::make_unique<SteadyPosition>(rate);
        StartTimingQuestions();
    } else {
        closing_ = true;
        Drop();
    }
    pa_threaded_mainloop_unlock(loop_);
    if (!ok) {
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
        closing_ = failed_ = false;
    }
    return ok;
}

void PulseOutput::StartTimingQuestions()
{
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    struct timeval at;
    pa_gettimeofday(&at);
    timing_ = api->time_new(api, &at, OnTimingTime, this);
}

void PulseOutput::Start()
{
    if (loop_ == nullptr)
        return;
    pa_threaded_mainloop_lock(loop_);
    started_ = true;
    if (stream_ != nullptr && ready_)
        pa_operation_unref(pa_stream_cork(stream_, 0, nullptr, nullptr));
    pa_threaded_mainloop_unlock(loop_);
}

void PulseOutput::Pause()
{
    if (loop_ == nullptr)
        return;
    pa_threaded_mainloop_lock(loop_);
    paused_ = true;
    if (stream_ != nullptr && ready_) {
        pa_operation_unref(pa_stream_cork(stream_, 1, nullptr, nullptr));
        pa_operation_unref(pa_stream_flush(stream_, nullptr, nullptr));
    }
    pa_threaded_mainloop_unlock(loop_);
}

void PulseOutput::Close()
{
    if (loop_ == nullptr)
        return;
    pa_threaded_mainloop_lock(loop_);
    closing_ = true;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    for (pa_time_event** timer : {&reconnect_, &keepUp_, &timing_}) {
        if (*timer != nullptr)
            api->time_free(*timer);
        *timer = nullptr;
    }
    Drop();
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
    opened_ = started_ = paused_ = closing_ = ready_ = away_ = read_ = prioritised_ = false;
    position_.reset();
}

bool PulseOutput::StreamPlaying() const
{
    return stream_ != nullptr && ready_ && started_ && !paused_ && pa_stream_is_suspended(stream_) == 0 &&
           pa_stream_is_corked(stream_) == 0;
}

// The sample at the speaker at `now` by the server's latest reports on the
// current stream; false while it has none.
bool PulseOutput::StreamEstimate(AudioClock::time_point now, double* sample) const
{
    return ready_ && reported_->Estimate(now, StreamPlaying(), sample);
}

// While the server is away: where the position was when it went, run on.
double PulseOutput::AwayEstimate(AudioClock::time_point now) const
{
    if (!read_)
        return 0;
    return lastPosition_ + (started_ && !paused_ ? Seconds(now - lastReadAt_) * rate_ : 0.0);
}

// Under the mainloop's lock. A new stream after a reconnection plays nothing
// for its first buffer; until its time moves, the position runs on as while
// the server was away.
int64_t PulseOutput::Follow(AudioClock::time_point now)
{
    double estimate = 0;
    const bool timed = StreamEstimate(now, &estimate);
    if (away_ && timed && estimate > static_cast<double>(streamBase_)) {
        away_ = false;
        DebugPrint("Sound server connection back: the sound plays on from the show's position\n");
    }
    if (away_)
        return position_->Follow(now, AwayEstimate(now), started_ && !paused_, kNoLimit);
    if (!timed)
        estimate = lastPosition_;
    const auto sample = position_->Follow(now, estimate, StreamPlaying(), static_cast<double>(pulled_));
    read_ = true;
    lastPosition_ = static_cast<double>(sample);
    lastReadAt_ = now;
    return sample;
}

bool PulseOutput::Heard(AudioClock::time_point now, int64_t* sample)
{
    if (loop_ == nullptr)
        return false;
    pa_threaded_mainloop_lock(loop_);
    const bool known = opened_ && position_ != nullptr;
    if (known)
        *sample = Follow(now);
    pa_threaded_mainloop_unlock(loop_);
    return known;
}

std::unique_ptr<AudioOutput> OpenPulseOutput(int rate, AudioFill fill, void* context, OutputOpening& opening)
{
    auto output = std::make_unique<PulseOutput>();
    if (!output->Open(rate, fill, context, opening))
        return nullptr;
    return output;
}
