// The sound server's own client library as an audio output: a libpulse
// stream (PulseAudio, or PipeWire's PulseAudio layer) with a deep buffer,
// whose heard position is the server's timing of the stream, asked for every
// kTimingPeriod: the sample leaving the speakers now, the server's and the
// device's latency included (a Bluetooth headset's too). When the server goes
// away the position runs on with the steady clock and the output connects
// again every kReconnectPeriod; the sound resumes at the position the show
// has reached.
// While the sink is suspended the position stands still, as the sound does.
// Each time the server says the stream ran dry (it played silence for want of
// sound: the show went without a processor for longer than the buffer), the
// log says so.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/audio/clock.h"
#include "platform/audio/output.h"
#include "platform/audio/stream_timing.h"

class PulseOutput final : public AudioOutput {
public:
    // The sound the server holds ahead of the speaker. The position is the
    // sample heard, whatever the buffer holds, so depth costs nothing in
    // sync, and Pause drops the buffer at once; deep, it rides out a client
    // that a loaded machine leaves without a processor for a while. The
    // server asks for more whenever kRefill of it has played, so that a
    // refill is small and the buffer stays nearly full.
    static constexpr std::chrono::milliseconds kBufferDepth{250};
    static constexpr std::chrono::milliseconds kRefill{10};
    static constexpr std::chrono::milliseconds kOpenLimit{2000};     // for a server that answers to get ready
    static constexpr std::chrono::milliseconds kReconnectPeriod{100};
    // While the server is away the sound the position runs through is taken
    // from fill this often, in small steps: the show's reading of the
    // position waits for the mainloop, which must not spend the whole outage's
    // decoding in one go when the server comes back.
    static constexpr std::chrono::milliseconds kKeepUpPeriod{50};
    // The server is asked for its timing of the stream this often: the
    // position follows the latest few reports (ReportedPosition).
    static constexpr std::chrono::milliseconds kTimingPeriod{25};
    // How the log line begins each time the stream ran dry.
    static constexpr char kRanDryNotice[] = "Sound server ran out of the show's sound";

    PulseOutput() = default;
    ~PulseOutput() override { Close(); }
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // Connects to the server the environment names (PULSE_SERVER, or the
    // user's); false at once when none listens, or when the one that does is
    // not ready within kOpenLimit (then `opening` learns the server is
    // silent) or before `opening` is given up.
    bool Open(int rate, AudioFill fill, void* context, OutputOpening& opening);
    bool Open(int rate, AudioFill fill, void* context) override;
    void Start() override;
    // Stops pulling and drops what the server still holds of the stream.
    void Pause() override;
    void Close() override;
    bool Heard(AudioClock::time_point now, int64_t* sample) override;

private:
    static void OnContextState(pa_context* context, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnWrite(pa_stream* stream, size_t bytes, void* self);
    static void OnUnderflow(pa_stream* stream, void* self);
    static void OnReconnectTime(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv, void* self);
    static void OnKeepUpTime(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv, void* self);
    static void OnTimingTime(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv, void* self);
    static void OnTiming(pa_stream* stream, int success, void* self);

    bool Connect();
    void CreateStream();
    void Write(size_t bytes);
    void StartStream();
    void NoteSinkLatency();
    void StartTimingQuestions();
    void AskTiming();
    void NoteTiming();
    void Lost();
    void Silence();
    void Drop();
    void SkipTo(int64_t sample);
    bool StreamPlaying() const;
    bool StreamEstimate(AudioClock::time_point now, double* sample) const;
    double AwayEstimate(AudioClock::time_point now) const;
    int64_t Follow(AudioClock::time_point now);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* reconnect_ = nullptr;
    pa_time_event* keepUp_ = nullptr;
    pa_time_event* timing_ = nullptr;
    pa_operation* timingAsked_ = nullptr;
    int rate_ = 0;
    AudioFill fill_ = nullptr;
    void* fillContext_ = nullptr;
    bool opened_ = false;
    bool started_ = false;
    bool paused_ = false;
    bool closing_ = false;
    bool ready_ = false;            // the current stream is connected
    bool failed_ = false;           // the first connection failed (Open gives up)
    bool away_ = false;             // lost after Open, not back yet
    bool written_ = false;          // the current stream has had its first block
    bool prioritised_ = false;      // the mainloop's thread asked for its priority
    uint64_t sinkLatencyUs_ = 0;    // the sink's latency, as the server last told it
    int64_t pulled_ = 0;            // samples taken from fill, skipped ones included
    int64_t streamBase_ = 0;        // the output sample the current stream's time 0 is
    // The position at the last reading, and when: where it runs on from
    // while the server is away.
    bool read_ = false;
    double lastPosition_ = 0;
    AudioClock::time_point lastReadAt_{};
    std::unique_ptr<ReportedPosition> reported_;
    std::unique_ptr<SteadyPosition> position_;
};
