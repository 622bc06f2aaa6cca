// The calls over the parts: streams (stream.h) mixed into the chosen output
// (output.h), whose heard sample is the clock of every playing stream. The
// position and level the show reads stand for the moment its picture will be
// seen (music_time.h); a stream frees itself when its end has been heard.
#include "platform/audio/bass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/audio/audio_format.h"
#include "platform/audio/clock.h"
#include "platform/audio/music_time.h"
#include "platform/audio/output.h"
#include "platform/audio/stream.h"
#include "platform/priority_mutex.h"

namespace {

constexpr int kMaxStreams = 4;
constexpr int kMixSamples = 1024;   // samples decoded per step of a mix
constexpr QWORD kFailedPosition = ~QWORD(0);
constexpr DWORD kFailedLevel = ~DWORD(0);
constexpr int kSlotBits = 4;       // a handle's low bits: its slot + 1
constexpr DWORD kGenerationMask = 0x0FFFFFFF;

struct Channel {
    bool used = false;
    DWORD handle = 0;
    AudioStream stream;
    bool autoFree = false;
    bool playing = false;
    int64_t startSample = 0;   // the output sample its first sample is mixed into
};

// Two locks: `lock` for the channels, which the output's fill takes on the
// output's thread (at a sound thread's priority), perhaps under a lock of the
// output's own, one block of kMixSamples at a time, so that a read of the
// position never waits for more than one block's decoding; and
// `outputLock` for the output itself, whose calls may take that lock of its
// own. So the output is never called with `lock` held, and `outputLock` is
// never taken inside `lock`.
struct AudioState {
    PriorityMutex lock;
    bool started = false;
    int64_t handed = 0;       // output samples mixed so far
    Channel channels[kMaxStreams];
    DWORD generation = 0;
    std::mutex outputLock;
    bool outputOpen = false;  // under both locks
    PictureSample picture{kSampleRate};  // under outputLock
    // Last, so that at exit an output still playing stops before the channels go.
    std::unique_ptr<AudioOutput> output;
};

AudioState audio;
thread_local int lastError = BASS_OK;

BOOL Fail(int code)
{
    lastError = code;
    return FALSE;
}

BOOL Succeed()
{
    lastError = BASS_OK;
    return TRUE;
}

Channel* FindChannel(DWORD handle)
{
    if (handle == 0)
        return nullptr;
    for (Channel& c : audio.channels) {
        if (c.used && c.handle == handle)
            return &c;
    }
    return nullptr;
}

void Release(Channel& c)
{
    c.stream.Close();
    c.used = false;
    c.handle = 0;
    c.playing = false;
}

// The output's sample at the speaker now, and the one heard when the picture
// read for now is seen.
struct Heard {
    bool known = false;
    int64_t now = 0;     // samples
    int64_t picture = 0; // samples: what the picture drawn now stands for
};

Heard ReadHeard()
{
    std::lock_guard<std::mutex> guard(audio.outputLock);
    Heard heard;
    const auto now = AudioClock::now();
    if (audio.output == nullptr || !audio.output->Heard(now, &heard.now))
        return heard;
    heard.known = true;
    heard.picture = audio.picture.For(heard.now, now);
    return heard;
}

// Under outputLock.
void ForgetHeard()
{
    audio.picture.Reset();
}

int64_t ChannelSample(const Channel& c, int64_t outputSample)
{
    return std::clamp<int64_t>(outputSample - c.startSample, 0, c.stream.LengthSamples());
}

// The channel's sample for the picture being drawn.
int64_t PositionOf(const Channel& c, const Heard& heard)
{
    if (!c.playing || !heard.known)
        return 0;
    return ChannelSample(c, heard.picture);
}

// The live channel of `handle`, after freeing it if it auto-frees and has
// been heard to its end; null when there is none.
Channel* LiveChannel(DWORD handle, const Heard& heard)
{
    Channel* c = FindChannel(handle);
    if (c != nullptr && c->autoFree && c->playing && heard.known &&
        ChannelSample(*c, heard.now) >= c->stream.LengthSamples()) {
        Release(*c);
        return nullptr;
    }
    return c;
}

int16_t Saturate(int value)
{
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

void MixChannel(Channel& c, int16_t* out, int samples)
{
    int16_t decoded[kMixSamples * kChannels];
    for (int done = 0; done < samples;) {
        int chunk = std::min(samples - done, kMixSamples);
        int got = c.stream.Decode(decoded, chunk);
        for (int i = 0; i < got * kChannels; ++i)
            out[done * kChannels + i] = Saturate(out[done * kChannels + i] + decoded[i]);
        done += chunk;
        if (got < chunk)
            break;
    }
}

void MixBlock(int16_t* out, int samples)
{
    std::memset(out, 0, static_cast<size_t>(samples) * kBytesPerSample);
    std::lock_guard<PriorityMutex> guard(audio.lock);
    for (Channel& c : audio.channels) {
        if (c.used && c.playing)
            MixChannel(c, out, samples);
    }
    audio.handed += samples;
}

// The output's fill: every playing channel mixed into `out`.
void Mix(int16_t* out, int samples, void*)
{
    for (int done = 0; done < samples;) {
        const int block = std::min(samples - done, kMixSamples);
        MixBlock(out + done * kChannels, block);
        done += block;
    }
}

}  // namespace

BOOL BASS_Init(int device, DWORD freq, DWORD, void*, const void*)
{
    std::lock_guard<std::mutex> outputGuard(audio.outputLock);
    if (audio.output != nullptr)
        return TRUE;
    {
        std::lock_guard<PriorityMutex> guard(audio.lock);
        audio.handed = 0;
    }
    ForgetHeard();
    bool noDevice = false;
    // Opened without the channels' lock: an output may pull its first blocks at once.
    std::unique_ptr<AudioOutput> output =
        OpenOutput(device, freq != 0 ? static_cast<int>(freq) : kSampleRate, Mix, nullptr, &noDevice);
    {
        std::lock_guard<PriorityMutex> guard(audio.lock);
        audio.output = std::move(output);
        audio.outputOpen = true;
    }
    if (noDevice) {
        lastError = BASS_ERROR_DEVICE;
        return TRUE;
    }
    return Succeed();
}

int BASS_ErrorGetCode()
{
    return lastError;
}

BOOL BASS_Start()
{
    std::lock_guard<std::mutex> outputGuard(audio.outputLock);
    if (audio.output == nullptr)
        return Fail(BASS_ERROR_NOTINIT);
    {
        std::lock_guard<PriorityMutex> guard(audio.lock);
        if (audio.started)
            return TRUE;
        audio.started = true;
    }
    audio.output->Start();
    return Succeed();
}

BOOL BASS_Pause()
{
    // Without the channels' lock: an output waits for a fill in progress, which takes it.
    std::lock_guard<std::mutex> outputGuard(audio.outputLock);
    if (audio.output == nullptr)
        return Fail(BASS_ERROR_NOTINIT);
    audio.output->Pause();
    return Succeed();
}

BOOL BASS_Free()
{
    // Closed without the channels' lock: an output waits for its last fill, which takes it.
    std::unique_ptr<AudioOutput> output;
    {
        std::lock_guard<std::mutex> outputGuard(audio.outputLock);
        {
            std::lock_guard<PriorityMutex> guard(audio.lock);
            audio.outputOpen = false;
            output = std::move(audio.output);
        }
        ForgetHeard();
    }
    if (output != nullptr)
        output->Close();
    std::lock_guard<PriorityMutex> guard(audio.lock);
    for (Channel& c : audio.channels) {
        if (c.used)
            Release(c);
    }
    audio.started = false;
    lastError = BASS_OK;
    return output != nullptr ? TRUE : FALSE;
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags)
{
    if (!mem || file == nullptr || length == 0)
        return Fail(BASS_ERROR_FORMAT), 0;
    std::lock_guard<PriorityMutex> guard(audio.lock);
    if (!audio.outputOpen)
        return Fail(BASS_ERROR_NOTINIT), 0;
    Channel* c = std::find_if(std::begin(audio.channels), std::end(audio.channels),
                              [](const Channel& candidate) { return !candidate.used; });
    if (c == std::end(audio.channels))
        return Fail(BASS_ERROR_NOSLOT), 0;
    if (!c->stream.Open(static_cast<const unsigned char*>(file) + offset, length))
        return Fail(BASS_ERROR_FORMAT), 0;
    audio.generation = (audio.generation + 1) & kGenerationMask;
    c->used = true;
    c->handle = (audio.generation << kSlotBits) | static_cast<DWORD>(c - audio.channels + 1);
    c->autoFree = (flags & BASS_STREAM_AUTOFREE) != 0;
    c->playing = false;
    lastError = BASS_OK;
    return c->handle;
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart)
{
    std::lock_guard<PriorityMutex> guard(audio.lock);
    Channel* c = FindChannel(handle);
    if (c == nullptr)
        return Fail(BASS_ERROR_HANDLE);
    if (restart && c->playing)
        c->stream.Rewind();
    if (restart || !c->playing)
        c->startSample = audio.handed;
    c->playing = true;
    return Succeed();
}

QWORD BASS_ChannelGetPosition(DWORD handle)
{
    const Heard heard = ReadHeard();
    std::lock_guard<PriorityMutex> guard(audio.lock);
    Channel* c = LiveChannel(handle, heard);
    if (c == nullptr)
        return Fail(BASS_ERROR_HANDLE), kFailedPosition;
    lastError = BASS_OK;
    return static_cast<QWORD>(PositionOf(*c, heard)) * kBytesPerSample;
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD position)
{
    std::lock_guard<PriorityMutex> guard(audio.lock);
    if (FindChannel(handle) == nullptr)
        return Fail(BASS_ERROR_HANDLE), -1.0;
    lastError = BASS_OK;
    return static_cast<double>(position / kBytesPerSample) / kSampleRate;
}

DWORD BASS_ChannelGetLevel(DWORD handle)
{
    const Heard heard = ReadHeard();
    std::lock_guard<PriorityMutex> guard(audio.lock);
    Channel* c = LiveChannel(handle, heard);
    if (c == nullptr)
        return Fail(BASS_ERROR_HANDLE), kFailedLevel;
    lastError = BASS_OK;
    if (!c->playing)
        return 0;
    // Level reads only the stream's own history, which the channels' lock guards.
    return audio.output->Level(c->stream, PositionOf(*c, heard));
}

void AudioSetPictureTiming(double displayDelaySeconds, double offsetSeconds)
{
    std::lock_guard<std::mutex> outputGuard(audio.outputLock);
    audio.picture.SetTiming(displayDelaySeconds, offsetSeconds, AudioClock::now());
}
