// The sound server's own client library as an audio output: a libpulse
// stream (PulseAudio, or PipeWire's PulseAudio layer) with a small buffer,
// whose heard position is the server's timing of the stream — the frame
// leaving the speakers now, the server's and the device's latency included
// (a Bluetooth headset's too). When the server goes away the output keeps
// the position running on the steady clock and connects again; the sound
// resumes at the position the show has reached. While the sink is suspended
// the position stands still, as the sound does.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdint>

#include "platform/audio/output.h"

class PulseOutput final : public AudioOutput {
public:
    static constexpr std::chrono::milliseconds kTargetLatency{30};   // the buffer asked of the server
    static constexpr std::chrono::milliseconds kOpenLimit{2000};     // for a server to answer at Open
    static constexpr std::chrono::milliseconds kReconnectPeriod{100};

    PulseOutput() = default;
    ~PulseOutput() override { Close(); }
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // Connects to the server the environment names (PULSE_SERVER, or the
    // user's); false when none answers within kOpenLimit.
    bool Open(int rate, AudioFill fill, void* context) override;
    void Start() override;
    void Pause() override;
    void Close() override;
    bool Heard(AudioClock::time_point now, int64_t* frame) override;

    // Connections made again after the server went away.
    int Reconnections();
    // Whether a stream is playing into the server now.
    bool Connected();
    // Whether the server has suspended the sink the stream plays to.
    bool Suspended();

private:
    static void OnContextState(pa_context* context, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnWrite(pa_stream* stream, size_t bytes, void* self);
    static void OnReconnectTime(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv, void* self);

    bool Connect();
    void CreateStream();
    void Write(size_t bytes);
    void Lost();
    void Drop();
    void SkipTo(int64_t frame);
    int64_t Extrapolated(AudioClock::time_point now) const;
    bool StreamPlaying() const;

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* reconnect_ = nullptr;
    int rate_ = 0;
    AudioFill fill_ = nullptr;
    void* fillContext_ = nullptr;
    bool opened_ = false;
    bool started_ = false;
    bool closing_ = false;
    bool ready_ = false;            // the current stream is connected
    bool failed_ = false;           // the first connection failed (Open gives up)
    int reconnections_ = 0;
    int64_t pulled_ = 0;            // frames taken from fill, skipped ones included
    int64_t streamBase_ = 0;        // the output frame the current stream's time 0 is
    bool haveHeard_ = false;
    int64_t lastHeard_ = 0;
    AudioClock::time_point lastHeardAt_{};
    bool lastWasPlaying_ = false;
};
