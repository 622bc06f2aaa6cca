// Records a sink's monitor through libpulse in small fragments, and when each
// recorded frame was taken by the sink, on the monotonic clock.
#pragma once

#include <pulse/pulseaudio.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class MonitorRecorder {
public:
    static constexpr int kRate = 44100;     // frames per second, the track's
    static constexpr int kChannels = 2;

    MonitorRecorder() = default;
    ~MonitorRecorder();
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    // Connects to `server` and records `source`, keeping up to `seconds` of
    // sound; false (Error() says why) when the stream does not start.
    bool Start(const std::string& server, const std::string& source, double seconds);
    void Stop();
    const std::string& Error() const { return error_; }

    // After Stop: the recorded frames, interleaved stereo; a hole the server
    // reported is silence.
    const std::vector<int16_t>& Samples() const { return samples_; }
    int64_t Frames() const { return static_cast<int64_t>(samples_.size()) / kChannels; }
    // When frame `frame` was taken by the sink, in milliseconds of the
    // monotonic clock: from the server's own timing of the stream (the
    // position being captured at the moment of each reading), the median of
    // all readings.
    double FrameMs(double frame) const { return offsetMs_ + frame * 1000.0 / kRate; }
    // The spread of those readings (largest minus smallest offset), ms.
    double TimingSpreadMs() const { return spreadMs_; }
    // The same line from the fragments' arrival in this process (the earliest
    // arrival relative to its position); the difference tells how far the
    // server's timing is from what the recorder saw.
    double ArrivalOffsetMs() const { return arrivalOffsetMs_; }
    double TimingOffsetMs() const { return offsetMs_; }
    int64_t Holes() const { return holes_; }
    // Asks the server, without waiting for the answer, how far behind the
    // playing clients' streams are: the sound queued in the server plus the
    // sink's latency, per sink input (ms). Collected in ClientLatenciesMs().
    void AskClientLatency();
    const std::vector<double>& ClientLatenciesMs() const { return clientLatenciesMs_; }

private:
    struct Reading {
        double monotonicMs;
        double streamMs;
    };
    struct Arrival {
        int64_t endFrame;
        double monotonicMs;
    };

    static void OnContextState(pa_context* context, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnRead(pa_stream* stream, size_t bytes, void* self);
    static void OnSinkInput(pa_context* context, const pa_sink_input_info* info, int eol, void* self);
    void Read();
    void Fit();
    void Release();

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::string source_;
    std::string error_;
    std::vector<int16_t> samples_;
    size_t capacity_ = 0;
    std::vector<Reading> readings_;
    std::vector<Arrival> arrivals_;
    int64_t holes_ = 0;
    std::vector<double> clientLatenciesMs_;
    double offsetMs_ = 0;
    double spreadMs_ = 0;
    double arrivalOffsetMs_ = 0;
};

// Milliseconds of the monotonic clock now.
double MonotonicNowMs();
