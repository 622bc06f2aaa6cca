#include "platform/audio/bass.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/debug_print.h"

namespace {

constexpr int kSampleRate = 44100;                      // frames per second
constexpr int kChannels = 2;
constexpr int kBytesPerFrame = kChannels * 2;           // 16-bit stereo
constexpr int kDeviceBufferFrames = 1024;               // about 23 ms
constexpr int kLevelWindowFrames = kSampleRate / 50;    // 20 ms
constexpr int kHistoryFrames = 1 << 15;                 // about 0.74 s of decoded sound
constexpr int kMaxStreams = 4;
constexpr auto kSinkPeriod = std::chrono::milliseconds(10);
constexpr QWORD kFailedPosition = ~QWORD(0);
constexpr DWORD kFailedLevel = ~DWORD(0);

using Clock = std::chrono::steady_clock;

// The caller's bytes, read in place by libvorbisfile.
struct MemoryFile {
    const unsigned char* bytes;
    size_t size;
    size_t offset;
};

size_t ReadMemory(void* out, size_t size, size_t count, void* source)
{
    auto* file = static_cast<MemoryFile*>(source);
    if (size == 0)
        return 0;
    size_t items = std::min(count, (file->size - file->offset) / size);
    std::memcpy(out, file->bytes + file->offset, items * size);
    file->offset += items * size;
    return items;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(file->offset)
                                                                   : static_cast<ogg_int64_t>(file->size);
    ogg_int64_t target = base + offset;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return -1;
    if (target < 0 || target > static_cast<ogg_int64_t>(file->size))
        return -1;
    file->offset = static_cast<size_t>(target);
    return 0;
}

long TellMemory(void* source)
{
    return static_cast<long>(static_cast<MemoryFile*>(source)->offset);
}

const ov_callbacks kMemoryCallbacks = {ReadMemory, SeekMemory, nullptr, TellMemory};

struct Stream {
    bool used = false;
    DWORD handle = 0;
    MemoryFile file{};
    OggVorbis_File vorbis{};
    bool autoFree = false;
    bool playing = false;
    int64_t lengthFrames = 0;       // whole track
    int64_t decodedFrames = 0;      // absolute index of the next frame to decode
    int64_t historyStart = 0;       // oldest frame still in the history ring
    int16_t history[kHistoryFrames * kChannels];
    // Live clock: frames handed to the output, and the heard position at the
    // last output callback, from which the position is interpolated.
    int64_t handedFrames = 0;
    int64_t heardAtCallback = 0;
    int64_t heardCap = 0;
    Clock::time_point callbackTime{};
    bool clockRunning = false;
    int64_t lastReported = 0;       // the position never goes backwards
};

enum class Output { None, Device, Sink, Manual };

struct AudioState {
    std::mutex lock;
    Output output = Output::None;
    bool manualRequested = false;
    bool started = false;
    Stream streams[kMaxStreams];
    DWORD generation = 0;
    int64_t manualFrames = 0;
    bool manualLevelFixed = false;
    DWORD manualLevel = 0;
    std::thread sink;
    std::atomic<bool> sinkRunning{false};

    // A process that exits without BASS_Free (a fatal exit) stops the sink
    // first: a running thread cannot outlive its object.
    ~AudioState()
    {
        if (sinkRunning.exchange(false))
            sink.join();
    }
};

AudioState audio;
thread_local int lastError = BASS_OK;

BOOL Fail(int code)
{
    lastError = code;
    return FALSE;
}

Stream* FindStream(DWORD handle)
{
    if (handle == 0)
        return nullptr;
    for (Stream& s : audio.streams) {
        if (s.used && s.handle == handle)
            return &s;
    }
    return nullptr;
}

void ReleaseStream(Stream& s)
{
    ov_clear(&s.vorbis);
    s.used = false;
    s.handle = 0;
    s.playing = false;
}

// Decodes the next frames into `out` (may be null) and into the history ring;
// returns the frames produced, 0 at the end of the track.
int DecodeFrames(Stream& s, int16_t* out, int frames)
{
    int produced = 0;
    while (produced < frames) {
        char* dst = reinterpret_cast<char*>(out != nullptr ? out + produced * kChannels : nullptr);
        int16_t scratch[1024 * kChannels];
        int want = frames - produced;
        if (dst == nullptr) {
            want = std::min(want, 1024);
            dst = reinterpret_cast<char*>(scratch);
        }
        int section = 0;
        long bytes = ov_read(&s.vorbis, dst, want * kBytesPerFrame, 0, 2, 1, &section);
        if (bytes == OV_HOLE)
            continue;
        if (bytes <= 0)
            break;
        int got = static_cast<int>(bytes / kBytesPerFrame);
        const int16_t* samples = reinterpret_cast<const int16_t*>(dst);
        for (int i = 0; i < got; ++i) {
            int64_t slot = (s.decodedFrames + i) % kHistoryFrames;
            s.history[slot * 2] = samples[i * 2];
            s.history[slot * 2 + 1] = samples[i * 2 + 1];
        }
        s.decodedFrames += got;
        s.historyStart = std::max(s.historyStart, s.decodedFrames - kHistoryFrames);
        produced += got;
    }
    return produced;
}

// Makes the history hold the frames [from, to) where the track has them.
void DecodeRange(Stream& s, int64_t from, int64_t to)
{
    from = std::max<int64_t>(from, 0);
    to = std::min(to, s.lengthFrames);
    bool behind = from < s.historyStart;
    bool farAhead = from > s.decodedFrames + kHistoryFrames / 2;
    if (behind || farAhead) {
        if (ov_pcm_seek(&s.vorbis, from) != 0)
            return;
        s.decodedFrames = from;
        s.historyStart = from;
    }
    while (s.decodedFrames < to) {
        if (DecodeFrames(s, nullptr, static_cast<int>(std::min<int64_t>(to - s.decodedFrames, 1024))) == 0)
            break;
    }
}

int PeakOf(int16_t sample)
{
    return sample < 0 ? -static_cast<int>(sample) : sample;
}

// Peak of each channel over the frames [end - window, end) that are in the history.
DWORD PeakLevel(const Stream& s, int64_t end)
{
    int64_t from = std::max(end - kLevelWindowFrames, s.historyStart);
    end = std::min(end, s.decodedFrames);
    int left = 0;
    int right = 0;
    for (int64_t f = from; f < end; ++f) {
        int64_t slot = f % kHistoryFrames;
        left = std::max(left, PeakOf(s.history[slot * 2]));
        right = std::max(right, PeakOf(s.history[slot * 2 + 1]));
    }
    return static_cast<DWORD>(left) | (static_cast<DWORD>(right) << 16);
}

// Heard position of a live stream at `now`, in frames.
int64_t LivePosition(Stream& s, Clock::time_point now)
{
    int64_t heard = s.heardAtCallback;
    if (s.clockRunning) {
        double since = std::chrono::duration<double>(now - s.callbackTime).count();
        heard += static_cast<int64_t>(since * kSampleRate);
        heard = std::min(heard, s.heardCap);
    }
    heard = std::min(heard, s.lengthFrames);
    s.lastReported = std::max(s.lastReported, heard);
    return s.lastReported;
}

int64_t PositionFrames(Stream& s)
{
    if (audio.output == Output::Manual)
        return s.playing ? std::clamp<int64_t>(audio.manualFrames, 0, s.lengthFrames) : 0;
    return LivePosition(s, Clock::now());
}

// Frees auto-free streams whose playback has reached the end.
void CollectEnded(Stream& s)
{
    if (s.used && s.autoFree && s.playing && PositionFrames(s) >= s.lengthFrames)
        ReleaseStream(s);
}

int16_t Saturate(int value)
{
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

// Fills the output with `frames` frames of every playing stream, and moves
// their clocks: what was handed before this call minus one buffer still in
// front of the speaker is what is heard now.
void Mix(int16_t* out, int frames, Clock::time_point now)
{
    std::memset(out, 0, static_cast<size_t>(frames) * kBytesPerFrame);
    std::lock_guard<std::mutex> guard(audio.lock);
    int16_t buffer[kDeviceBufferFrames * kChannels];
    for (Stream& s : audio.streams) {
        if (!s.used || !s.playing)
            continue;
        s.heardAtCallback = std::max<int64_t>(0, s.handedFrames - frames);
        s.heardCap = s.handedFrames;
        s.callbackTime = now;
        s.clockRunning = true;
        for (int done = 0; done < frames;) {
            int chunk = std::min(frames - done, kDeviceBufferFrames);
            int got = DecodeFrames(s, buffer, chunk);
            for (int i = 0; i < got * kChannels; ++i)
                out[done * kChannels + i] = Saturate(out[done * kChannels + i] + buffer[i]);
            done += chunk;
            if (got < chunk)
                break;
        }
        s.handedFrames += frames;
    }
}

void DeviceCallback(void*, Uint8* stream, int len)
{
    Mix(reinterpret_cast<int16_t*>(stream), len / kBytesPerFrame, Clock::now());
}

// Stands in for a device where there is none: consumes the sound at real-time
// speed in blocks of the device's size, so the clock runs as it would live.
void RunSink()
{
    auto start = Clock::now();
    int64_t consumed = 0;
    int16_t block[kDeviceBufferFrames * kChannels];
    while (audio.sinkRunning.load()) {
        auto now = Clock::now();
        int64_t due = static_cast<int64_t>(std::chrono::duration<double>(now - start).count() * kSampleRate);
        while (due - consumed >= kDeviceBufferFrames / 4) {
            int frames = static_cast<int>(std::min<int64_t>(due - consumed, kDeviceBufferFrames));
            Mix(block, frames, now);
            consumed += frames;
        }
        std::this_thread::sleep_for(kSinkPeriod);
    }
}

bool OpenDevice(DWORD freq)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0)
        return false;
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(freq);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kChannels;
    wanted.samples = kDeviceBufferFrames;
    wanted.callback = DeviceCallback;
    if (SDL_OpenAudio(&wanted, nullptr) < 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

}  // namespace

BOOL BASS_Init(int device, DWORD freq, DWORD, void*, const void*)
{
    std::lock_guard<std::mutex> guard(audio.lock);
    if (audio.output != Output::None)
        return TRUE;
    if (audio.manualRequested) {
        audio.output = Output::Manual;
    } else if (device != 0 && OpenDevice(freq != 0 ? freq : kSampleRate)) {
        audio.output = Output::Device;
    } else {
        DebugPrint("No audio output device: playing silently\n");
        audio.output = Output::Sink;
        lastError = BASS_ERROR_DEVICE;
        return TRUE;
    }
    lastError = BASS_OK;
    return TRUE;
}

int BASS_ErrorGetCode()
{
    return lastError;
}

BOOL BASS_Start()
{
    Output output;
    {
        std::lock_guard<std::mutex> guard(audio.lock);
        if (audio.output == Output::None)
            return Fail(BASS_ERROR_NOTINIT);
        if (audio.started)
            return TRUE;
        audio.started = true;
        output = audio.output;
    }
    if (output == Output::Device)
        SDL_PauseAudio(0);
    if (output == Output::Sink) {
        audio.sinkRunning = true;
        audio.sink = std::thread(RunSink);
    }
    lastError = BASS_OK;
    return TRUE;
}

BOOL BASS_Free()
{
    Output output = audio.output;
    if (output == Output::Device) {
        SDL_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (audio.sinkRunning.exchange(false))
        audio.sink.join();
    std::lock_guard<std::mutex> guard(audio.lock);
    for (Stream& s : audio.streams) {
        if (s.used)
            ReleaseStream(s);
    }
    audio.output = Output::None;
    audio.started = false;
    lastError = BASS_OK;
    return output != Output::None ? TRUE : FALSE;
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags)
{
    if (!mem || file == nullptr || length == 0)
        return Fail(BASS_ERROR_FORMAT), 0;
    std::lock_guard<std::mutex> guard(audio.lock);
    if (audio.output == Output::None)
        return Fail(BASS_ERROR_NOTINIT), 0;
    Stream* s = std::find_if(std::begin(audio.streams), std::end(audio.streams),
                             [](const Stream& candidate) { return !candidate.used; });
    if (s == std::end(audio.streams))
        return Fail(BASS_ERROR_NOSLOT), 0;
    s->file = {static_cast<const unsigned char*>(file) + offset, length, 0};
    if (ov_open_callbacks(&s->file, &s->vorbis, nullptr, 0, kMemoryCallbacks) != 0)
        return Fail(BASS_ERROR_FORMAT), 0;
    const vorbis_info* info = ov_info(&s->vorbis, -1);
    ogg_int64_t total = ov_pcm_total(&s->vorbis, -1);
    if (info == nullptr || info->channels != kChannels || info->rate != kSampleRate || total <= 0) {
        ov_clear(&s->vorbis);
        return Fail(BASS_ERROR_FORMAT), 0;
    }
    audio.generation = (audio.generation + 1) & 0x0FFFFFFF;
    s->used = true;
    s->handle = (audio.generation << 4) | static_cast<DWORD>(s - audio.streams + 1);
    s->autoFree = (flags & BASS_STREAM_AUTOFREE) != 0;
    s->playing = false;
    s->lengthFrames = total;
    s->decodedFrames = 0;
    s->historyStart = 0;
    s->handedFrames = 0;
    s->heardAtCallback = 0;
    s->heardCap = 0;
    s->clockRunning = false;
    s->lastReported = 0;
    lastError = BASS_OK;
    return s->handle;
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart)
{
    std::lock_guard<std::mutex> guard(audio.lock);
    Stream* s = FindStream(handle);
    if (s == nullptr)
        return Fail(BASS_ERROR_HANDLE);
    if (restart && s->playing) {
        ov_pcm_seek(&s->vorbis, 0);
        s->decodedFrames = s->historyStart = 0;
        s->handedFrames = s->heardAtCallback = s->heardCap = s->lastReported = 0;
        s->clockRunning = false;
    }
    s->playing = true;
    lastError = BASS_OK;
    return TRUE;
}

QWORD BASS_ChannelGetPosition(DWORD handle)
{
    std::lock_guard<std::mutex> guard(audio.lock);
    Stream* s = FindStream(handle);
    if (s != nullptr)
        CollectEnded(*s);
    s = FindStream(handle);
    if (s == nullptr)
        return Fail(BASS_ERROR_HANDLE), kFailedPosition;
    lastError = BASS_OK;
    return static_cast<QWORD>(PositionFrames(*s)) * kBytesPerFrame;
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD position)
{
    std::lock_guard<std::mutex> guard(audio.lock);
    if (FindStream(handle) == nullptr)
        return Fail(BASS_ERROR_HANDLE), -1.0;
    lastError = BASS_OK;
    return static_cast<double>(position / kBytesPerFrame) / kSampleRate;
}

DWORD BASS_ChannelGetLevel(DWORD handle)
{
    std::lock_guard<std::mutex> guard(audio.lock);
    Stream* s = FindStream(handle);
    if (s != nullptr)
        CollectEnded(*s);
    s = FindStream(handle);
    if (s == nullptr)
        return Fail(BASS_ERROR_HANDLE), kFailedLevel;
    lastError = BASS_OK;
    if (!s->playing)
        return 0;
    int64_t heard = PositionFrames(*s);
    if (audio.output == Output::Manual) {
        if (audio.manualLevelFixed)
            return audio.manualLevel;
        DecodeRange(*s, heard - kLevelWindowFrames, heard);
    }
    return PeakLevel(*s, heard);
}

void AudioUseManualClock(bool on)
{
    std::lock_guard<std::mutex> guard(audio.lock);
    audio.manualRequested = on;
}

void AudioSetManualPosition(double seconds)
{
    std::lock_guard<std::mutex> guard(audio.lock);
    audio.manualFrames = static_cast<int64_t>(std::llround(seconds * kSampleRate));
}

void AudioSetManualLevel(DWORD level)
{
    std::lock_guard<std::mutex> guard(audio.lock);
    audio.manualLevelFixed = true;
    audio.manualLevel = level;
}

void AudioUseTrackLevel()
{
    std::lock_guard<std::mutex> guard(audio.lock);
    audio.manualLevelFixed = false;
}
