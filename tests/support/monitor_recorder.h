// Records a sink's monitor through libpulse in small fragments, and when each
// recorded sample was taken by the sink, on the monotonic clock.
#pragma once

#include <pulse/pulseaudio.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class MonitorRecorder {
public:
    static constexpr int kRate = 44100;     // samples per second, the track's
    static constexpr int kChannels = 2;

    MonitorRecorder() = default;
    ~MonitorRecorder();
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    static constexpr int kSmallFragmentMs = 5;

    // Connects to `server` and records `source` in fragments of about
    // `fragmentMs`, keeping up to `seconds` of sound; false (Error() says why)
    // when the stream does not start. (On PipeWire the smallest fragment
    // asked for sets the whole graph's period: small ones there change what
    // is measured.)
    bool Start(const std::string& server, const std::string& source, double seconds,
               int fragmentMs = kSmallFragmentMs);
    void Stop();
    const std::string& Error() const { return error_; }

    // After Stop: the recorded samples, interleaved stereo; a hole the server
    // reported is silence.
    const std::vector<int16_t>& Pcm() const { return pcm_; }
    int64_t Samples() const { return static_cast<int64_t>(pcm_.size()) / kChannels; }
    // When sample `sample` was played by the sink, in milliseconds of the
    // monotonic clock. From the server's own timing of the stream (the
    // position being captured at each reading; the median of the readings
    // within two seconds of the sample) where its readings agree within
    // kTrustedSpreadMs. Where they do not (PipeWire's layer loses sound and
    // time when its graph misses periods), from the fragments' arrival: the
    // earliest arrival relative to its position among the fragments within a
    // second of the sample, shifted by the median difference between the
    // server's timing and that anchor (the sink renders ahead of what it plays).
    double SampleMs(double sample) const;
    bool ServerTimingTrusted() const { return serverTrusted_; }
    double ArrivalOffsetMs(double sample = 0) const;
    double ServerShiftMs() const { return serverShiftMs_; }
    // How far single readings of the server's timing stray from their local
    // median: the 5th to the 95th percentile, ms.
    double TimingSpreadMs() const { return spreadMs_; }
    static constexpr double kTrustedSpreadMs = 10;
    int64_t Holes() const { return holes_; }
    // The server's index of the recording stream; on PipeWire's layer, its
    // node's id in the graph.
    uint32_t StreamIndex() const { return index_; }
    // Asks the server, without waiting for the answer, how far behind the
    // playing clients' streams are: the sound queued in the server plus the
    // sink's latency, per sink input (ms). Collected in ClientLatenciesMs().
    void AskClientLatency();
    const std::vector<double>& ClientLatenciesMs() const { return clientLatenciesMs_; }

    struct Reading {
        double monotonicMs;
        double streamMs;     // the stream's time being captured at that moment, by the server's report
        int64_t samplesRead;  // by then
    };
    struct Arrival {
        int64_t endSample;
        double monotonicMs;
    };
    const std::vector<Reading>& Readings() const { return readings_; }
    const std::vector<Arrival>& Arrivals() const { return arrivals_; }

private:

    static void OnContextState(pa_context* context, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnRead(pa_stream* stream, size_t bytes, void* self);
    static void OnTimingTime(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv, void* self);
    static void OnTiming(pa_stream* stream, int success, void* self);
    static void OnSinkInput(pa_context* context, const pa_sink_input_info* info, int eol, void* self);
    void Read();
    void AskTiming();
    void NoteTiming();
    void Fit();
    void Release();

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* timing_ = nullptr;
    pa_operation* timingAsked_ = nullptr;
    std::string source_;
    std::string error_;
    std::vector<int16_t> pcm_;
    size_t capacity_ = 0;
    std::vector<Reading> readings_;
    std::vector<Arrival> arrivals_;
    int64_t holes_ = 0;
    uint32_t index_ = PA_INVALID_INDEX;
    bool raised_ = false;
    std::vector<double> clientLatenciesMs_;
    double serverShiftMs_ = 0;
    bool serverTrusted_ = false;
    std::vector<Reading> settled_;  // readings after the first second

    double ServerOffsetMs(double sample) const;
    double spreadMs_ = 0;
};

// Milliseconds of the monotonic clock now.
double MonotonicNowMs();
// A recorder's thread asks for real-time priority (it gets it where the
// process may: as root, or with an RLIMIT_RTPRIO), so that what it timestamps
// is not held up by the machine's other work. Nothing happens otherwise.
void RaiseThisThread();
