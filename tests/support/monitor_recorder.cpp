/*
 * Records a monitor source on libpulse's threaded mainloop and works out afterwards when a given
 * sample was played. While recording, the mainloop's thread fills pcm_ and arrivals_ from the read
 * callback and readings_ from a repeating timing request; Start and AskClientLatency take the
 * loop's lock to work beside it. Stop ends that thread first and only then lets Fit reduce the
 * readings to a shift, a spread and a choice between the server's timing and the arrivals.
 * SampleMs rests on that choice, so it is meant for use after Stop.
 */
#include "support/monitor_recorder.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <thread>

#include "platform/audio/pulse_report_age.h"

namespace {

constexpr double kLocalSamples = 44100;               // fragments this near a sample anchor it
constexpr double kLocalReadingsMs = 2000;            // readings this near a sample place it
constexpr double kSettleMs = 1000;                   // the server settles its latency in the first second
constexpr auto kConnectLimit = std::chrono::seconds(10);
constexpr auto kFirstSoundLimit = std::chrono::seconds(5);  // the null sink's two seconds ahead, and more
constexpr double kMsPerUs = 1e-3;
constexpr int kRecorderPriority = 5;                 // SCHED_FIFO, below the sound servers' own threads
constexpr pa_usec_t kTimingPeriodUs = 25000;         // the server is asked for its timing this often

}  // namespace

void RaiseThisThread()
{
    sched_param param{};
    param.sched_priority = kRecorderPriority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

double MonotonicNowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

MonitorRecorder::~MonitorRecorder()
{
    Stop();
}

void MonitorRecorder::OnContextState(pa_context*, void* self)
{
    // Wakes the wait in Start, which then reads the state anew; the 0 means this callback does not
    // wait for Start to accept the signal.
    pa_threaded_mainloop_signal(static_cast<MonitorRecorder*>(self)->loop_, 0);
}

void MonitorRecorder::OnStreamState(pa_stream*, void* self)
{
    pa_threaded_mainloop_signal(static_cast<MonitorRecorder*>(self)->loop_, 0);
}

void MonitorRecorder::OnRead(pa_stream*, size_t, void* self)
{
    auto* recorder = static_cast<MonitorRecorder*>(self);
    // The callback runs on the mainloop's own thread, which is the one to raise, so it asks from
    // here, once, at the first fragment.
    if (!recorder->raised_) {
        RaiseThisThread();
        recorder->raised_ = true;
    }
    recorder->Read();
}

void MonitorRecorder::OnTimingTime(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* self)
{
    auto* recorder = static_cast<MonitorRecorder*>(self);
    recorder->AskTiming();
    // A libpulse time event fires once, so it is set again, 25 ms from now. It takes wall-clock
    // time, hence pa_gettimeofday and not the monotonic clock.
    struct timeval at;
    pa_gettimeofday(&at);
    pa_timeval_add(&at, kTimingPeriodUs);
    api->time_restart(event, &at);
}

void MonitorRecorder::OnTiming(pa_stream*, int success, void* self)
{
    if (success)
        static_cast<MonitorRecorder*>(self)->NoteTiming();
}

void MonitorRecorder::AskTiming()
{
    // At most one request is in flight: while the last one runs, this round is skipped, so a slow
    // server does not pile them up. A finished operation still holds our reference, given back
    // before the next is made.
    if (timingAsked_ != nullptr) {
        if (pa_operation_get_state(timingAsked_) == PA_OPERATION_RUNNING)
            return;
        pa_operation_unref(timingAsked_);
        timingAsked_ = nullptr;
    }
    if (stream_ != nullptr && pa_stream_get_state(stream_) == PA_STREAM_READY)
        timingAsked_ = pa_stream_update_timing_info(stream_, OnTiming, this);
}

// A report of the server's: when it took its indices (its wall clock, on the
// monotonic clock that long before now), the stream's time being captured
// then: what it had written to the stream, and what the source and the sink
// it monitors still held. libpulse's own interpolation between reports is
// left out: fitting a rate to reports seconds apart, it strays by tens of ms
// on PipeWire's layer.
void MonitorRecorder::NoteTiming()
{
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    if (timing == nullptr || timing->write_index_corrupt)
        return;
    const double nowMs = MonotonicNowMs();
    const double ageMs = static_cast<double>(ReportAgeUs(*timing)) * kMsPerUs;
    const pa_sample_spec* spec = pa_stream_get_sample_spec(stream_);
    // The clamp comes before the cast: a negative index cast to uint64_t would become an enormous
    // time.
    const double writtenMs = static_cast<double>(pa_bytes_to_usec(static_cast<uint64_t>(std::max<int64_t>(0, timing->write_index)), spec)) * kMsPerUs;
    // For example, 3000 ms written, 10 ms in the source and 30 ms in the sink give 2980 ms. With a
    // report 20 ms old at 5000 ms, the reading is {4980, 2980}, an offset of 2000 ms.
    const double streamMs = std::max(0.0, writtenMs + static_cast<double>(timing->source_usec) * kMsPerUs -
                                              static_cast<double>(timing->sink_usec) * kMsPerUs);
    readings_.push_back({nowMs - ageMs, streamMs, Samples()});
}

// On the mainloop's thread: takes every fragment there is and notes its arrival.
void MonitorRecorder::Read()
{
    while (pa_stream_readable_size(stream_) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream_, &data, &bytes) < 0 || bytes == 0)
            break;
        // Taken before the copy, so that copying does not count as delay.
        const double arrived = MonotonicNowMs();
        const size_t values = bytes / sizeof(int16_t);
        // A fragment that does not fit is left out of pcm_ but still dropped and noted. With a
        // capacity of 0 no sound is kept, yet arrivals_ grows, which is what Start waits for.
        if (pcm_.size() + values <= capacity_) {
            if (data == nullptr) {
                // Silence of the hole's length keeps the later samples at their positions. holes_
                // counts frames: 882 values add 441.
                pcm_.insert(pcm_.end(), values, 0);
                holes_ += static_cast<int64_t>(values / kChannels);
            } else {
                const auto* in = static_cast<const int16_t*>(data);
                pcm_.insert(pcm_.end(), in, in + values);
            }
        }
        pa_stream_drop(stream_);
        // Samples() is read after the insertion, so endSample lies just past this fragment. It
        // does not fall during a recording, which the binary search in ArrivalOffsetMs relies on.
        arrivals_.push_back({Samples(), arrived});
    }
}

void MonitorRecorder::OnSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* self)
{
    // The call that ends the list, or reports an error, has a nonzero eol and no entry to read.
    if (eol == 0 && info != nullptr)
        static_cast<MonitorRecorder*>(self)->clientLatenciesMs_.push_back(
            static_cast<double>(info->buffer_usec + info->sink_usec) * kMsPerUs);
}

void MonitorRecorder::AskClientLatency()
{
    if (loop_ == nullptr)
        return;
    pa_threaded_mainloop_lock(loop_);
    // Giving up our reference does not cancel the request; the answers still reach OnSinkInput on
    // the mainloop's thread.
    if (pa_operation* op = pa_context_get_sink_input_info_list(context_, OnSinkInput, this))
        pa_operation_unref(op);
    pa_threaded_mainloop_unlock(loop_);
}

bool MonitorRecorder::Start(const std::string& server, const std::string& source, double seconds, int fragmentMs)
{
    source_ = source;
    // The fraction is cut before the channels are multiplied in, so the limit is whole frames:
    // 0.0001 s is 4.41 frames, cut to 4, which is 8 values.
    capacity_ = static_cast<size_t>(seconds * kRate) * kChannels;
    pcm_.clear();
    // Read stays within capacity_, so its insertions do not reallocate on the thread that takes
    // the timestamps.
    pcm_.reserve(capacity_);
    loop_ = pa_threaded_mainloop_new();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "vornak-measure sync recorder");
    pa_context_set_state_callback(context_, OnContextState, this);
    // Locked before the mainloop's thread starts, so that no state change slips in between a check
    // of the state and the wait after it. The wait gives the lock up while it sleeps.
    pa_threaded_mainloop_lock(loop_);
    if (pa_context_connect(context_, server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(loop_) < 0) {
        // Release waits for the mainloop's thread to end, and that thread may need the lock to get
        // there, so the lock is given up first here and at the other exits.
        pa_threaded_mainloop_unlock(loop_);
        error_ = "cannot connect to " + server;
        Release();
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kConnectLimit;
    while (pa_context_get_state(context_) != PA_CONTEXT_READY) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) || std::chrono::steady_clock::now() > deadline) {
            pa_threaded_mainloop_unlock(loop_);
            error_ = "the server at " + server + " did not answer";
            Release();
            return false;
        }
        pa_threaded_mainloop_wait(loop_);
    }
    const pa_sample_spec spec = {PA_SAMPLE_S16LE, kRate, kChannels};
    stream_ = pa_stream_new(context_, "sink monitor", &spec, nullptr);
    pa_stream_set_state_callback(stream_, OnStreamState, this);
    pa_stream_set_read_callback(stream_, OnRead, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    // 5 ms at 44100 is 220.5 frames; libpulse rounds down to 220, which is 880 bytes.
    attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(fragmentMs) * 1000, &spec));
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    bool ok = pa_stream_connect_record(stream_, source.c_str(), &attr, flags) == 0;
    while (ok && pa_stream_get_state(stream_) != PA_STREAM_READY) {
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)) || std::chrono::steady_clock::now() > deadline) {
            ok = false;
            break;
        }
        pa_threaded_mainloop_wait(loop_);
    }
    if (ok) {
        index_ = pa_stream_get_index(stream_);
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
        struct timeval at;
        pa_gettimeofday(&at);
        timing_ = api->time_new(api, &at, OnTimingTime, this);
    }
    // PulseAudio's null sink renders up to two seconds ahead while nobody
    // asks for less, and sends the monitor nothing new until that is played:
    // the recording starts once sound flows, so that nothing played before
    // the sink took our small latency is measured.
    while (ok && arrivals_.empty()) {
        if (std::chrono::steady_clock::now() > deadline + kFirstSoundLimit) {
            ok = false;
            break;
        }
        // OnRead runs under this lock, so it is given up for the sleep and taken again before
        // arrivals_ is looked at.
        pa_threaded_mainloop_unlock(loop_);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pa_threaded_mainloop_lock(loop_);
    }
    pa_threaded_mainloop_unlock(loop_);
    if (!ok) {
        error_ = "cannot record " + source;
        Release();
    }
    return ok;
}

void MonitorRecorder::Release()
{
    // Once the thread has stopped no callback runs, so the rest is freed without the lock. The
    // timer needs the loop's API to be freed, which is why the loop goes last. Pointers are nulled
    // so that a second call finds nothing to do.
    if (loop_ != nullptr)
        pa_threaded_mainloop_stop(loop_);
    if (timing_ != nullptr) {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
        api->time_free(timing_);
        timing_ = nullptr;
    }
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
    if (loop_ != nullptr) {
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
}

void MonitorRecorder::Stop()
{
    if (loop_ == nullptr)
        return;
    Release();
    // Fit reads the readings and arrivals without a lock, so it has to follow Release.
    Fit();
}

double MonitorRecorder::ArrivalOffsetMs(double sample) const
{
    // Delay only makes an arrival later, so the smallest offset is the least delayed. For sample
    // 88200 the fragments ending from 44100 to 132300 count: one ending at 88200 that came at 7005
    // ms gives 5005, one ending at 88641 that came at 7013 ms gives 5003, and 5003 is returned.
    auto first = std::lower_bound(arrivals_.begin(), arrivals_.end(), sample - kLocalSamples,
                                  [](const Arrival& a, double f) { return a.endSample < f; });
    double earliest = 1e300;
    for (auto a = first; a != arrivals_.end() && a->endSample <= sample + kLocalSamples; ++a)
        earliest = std::min(earliest, a->monotonicMs - a->endSample * 1000.0 / kRate);
    // No fragment ended within the window: the first one after its start stands in, or the last
    // one recorded. With no arrivals at all the offset is 0.
    if (earliest > 1e299 && !arrivals_.empty()) {
        const Arrival& nearest = first != arrivals_.end() ? *first : arrivals_.back();
        earliest = nearest.monotonicMs - nearest.endSample * 1000.0 / kRate;
    }
    return earliest > 1e299 ? 0 : earliest;
}

double MonitorRecorder::ServerOffsetMs(double sample) const
{
    const double atMs = sample * 1000.0 / kRate;
    std::vector<double> offsets;
    for (const Reading& r : settled_) {
        if (std::abs(r.streamMs - atMs) <= kLocalReadingsMs)
            offsets.push_back(r.monotonicMs - r.streamMs);
    }
    // No reading lies near the sample, so the median is taken over all settled ones, and without
    // those the arrivals decide.
    if (offsets.empty())
        for (const Reading& r : settled_)
            offsets.push_back(r.monotonicMs - r.streamMs);
    if (offsets.empty())
        return ArrivalOffsetMs(sample);
    std::nth_element(offsets.begin(), offsets.begin() + offsets.size() / 2, offsets.end());
    return offsets[offsets.size() / 2];
}

double MonitorRecorder::SampleMs(double sample) const
{
    const double offset = serverTrusted_ ? ServerOffsetMs(sample) : ArrivalOffsetMs(sample) + serverShiftMs_;
    return offset + sample * 1000.0 / kRate;
}

// A reading says sample f was captured at monotonicMs - (streamMs - f / rate).
void MonitorRecorder::Fit()
{
    settled_.clear();
    for (const Reading& r : readings_) {
        if (r.streamMs > kSettleMs && r.samplesRead > 0)
            settled_.push_back(r);
    }
    // With no settled reading serverTrusted_ keeps its value, false from the start, and SampleMs
    // uses the arrivals with the shift as it stands.
    if (settled_.empty())
        return;
    std::vector<double> shifts, strays;
    // ServerOffsetMs walks all settled readings for each one checked here, so long recordings are
    // thinned: 2500 readings give a step of 2 and 1250 checks.
    const size_t step = std::max<size_t>(1, settled_.size() / 1000);
    for (size_t i = 0; i < settled_.size(); i += step) {
        const Reading& r = settled_[i];
        const double offset = r.monotonicMs - r.streamMs;
        shifts.push_back(offset - ArrivalOffsetMs(static_cast<double>(r.samplesRead)));
        strays.push_back(offset - ServerOffsetMs(r.streamMs * kRate / 1000.0));
    }
    std::sort(shifts.begin(), shifts.end());
    std::sort(strays.begin(), strays.end());
    serverShiftMs_ = shifts[shifts.size() / 2];
    // The outer twentieths are left out so that a few stray readings do not decide. With 40 strays
    // it is the 39th smallest less the third; up to 10 ms, the server's timing is used.
    spreadMs_ = strays[strays.size() * 95 / 100] - strays[strays.size() * 5 / 100];
    serverTrusted_ = spreadMs_ <= kTrustedSpreadMs;
}
