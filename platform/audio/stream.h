// One Ogg Vorbis track decoded straight from the caller's bytes: the samples in
// order for playback, the last 0.74 s of them kept for the level, and any
// stretch decoded again on demand where no output plays the track.
#pragma once

#include <vorbis/vorbisfile.h>

#include <cstddef>
#include <cstdint>

#include "platform/audio/audio_format.h"
#include "platform/win_types.h"

class AudioStream {
public:
    AudioStream() = default;
    ~AudioStream() { Close(); }
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Starts decoding `size` bytes that stay valid and unchanged while the
    // stream is open; they are not copied. False, with nothing open, unless
    // they are Ogg Vorbis in the audio layer's format.
    bool Open(const void* bytes, size_t size);
    void Close();

    int64_t LengthSamples() const { return lengthSamples_; }
    // Decodes the next samples for playback into `out` and the history;
    // returns the samples produced, fewer than asked at the end of the track.
    int Decode(int16_t* out, int samples);
    // Back to the first sample.
    void Rewind();
    // Makes the history hold the samples [from, to) where the track has them,
    // seeking when they are behind it or far ahead. Only for a stream that no
    // output is playing.
    void DecodeRange(int64_t from, int64_t to);
    // Peak of each channel over the 20 ms of samples before `end` that the
    // history holds, 0..32768: left in the low 16 bits, right in the high.
    DWORD PeakLevel(int64_t end) const;

    static constexpr int kLevelWindowSamples = kSampleRate / 50;   // 20 ms
    static constexpr int kHistorySamples = 1 << 15;                // about 0.74 s

private:
    struct MemoryFile {
        const unsigned char* bytes;
        size_t size;
        size_t offset;
    };
    static size_t Read(void* out, size_t size, size_t count, void* source);
    static int Seek(void* source, ogg_int64_t offset, int whence);
    static long Tell(void* source);
    void Remember(const int16_t* pcm, int samples);

    bool open_ = false;
    MemoryFile file_{};
    OggVorbis_File vorbis_{};
    int64_t lengthSamples_ = 0;
    int64_t decodedSamples_ = 0;    // index of the next sample to decode
    int64_t historyStart_ = 0;     // oldest sample still in the history
    int16_t history_[kHistorySamples * kChannels] = {};
};
