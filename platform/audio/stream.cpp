/*
 * Vorbisfile pulls the caller's bytes through Read, Seek and Tell, and Decode passes what it
 * yields to Remember, which stores it in a ring indexed by sample number modulo kHistorySamples.
 * decodedSamples_ and historyStart_ bound what the ring holds; Rewind and DecodeRange reset both
 * when they seek, and PeakLevel reads only between them. Decoding and seeking need a successful
 * Open first.
 */
#include "platform/audio/stream.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kScratchSamples = 1024;

// Widened to int before negating, so -32768 gives 32768, which does not fit int16_t.
int Magnitude(int16_t sample)
{
    return sample < 0 ? -static_cast<int>(sample) : sample;
}

}  // namespace

size_t AudioStream::Read(void* out, size_t size, size_t count, void* source)
{
    auto* file = static_cast<MemoryFile*>(source);
    if (size == 0)
        return 0;
    // Whole items only: 10 bytes left at size 4 give 2 items and leave 2 bytes unread.
    size_t items = std::min(count, (file->size - file->offset) / size);
    std::memcpy(out, file->bytes + file->offset, items * size);
    file->offset += items * size;
    return items;
}

int AudioStream::Seek(void* source, ogg_int64_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<ogg_int64_t>(file->offset);
    else if (whence == SEEK_END)
        base = static_cast<ogg_int64_t>(file->size);
    else if (whence != SEEK_SET)
        return -1;
    ogg_int64_t target = base + offset;
    // A target equal to the size is valid: vorbisfile seeks to the end to find the length.
    if (target < 0 || target > static_cast<ogg_int64_t>(file->size))
        return -1;
    file->offset = static_cast<size_t>(target);
    return 0;
}

long AudioStream::Tell(void* source)
{
    return static_cast<long>(static_cast<MemoryFile*>(source)->offset);
}

bool AudioStream::Open(const void* bytes, size_t size)
{
    Close();
    static const ov_callbacks kMemoryCallbacks = {Read, Seek, nullptr, Tell};
    file_ = {static_cast<const unsigned char*>(bytes), size, 0};
    if (ov_open_callbacks(&file_, &vorbis_, nullptr, 0, kMemoryCallbacks) != 0)
        return false;
    const vorbis_info* info = ov_info(&vorbis_, -1);
    ogg_int64_t total = ov_pcm_total(&vorbis_, -1);
    if (info == nullptr || info->channels != kChannels || info->rate != kSampleRate || total <= 0) {
        // open_ is still false here, so Close would not release the decoder just set up.
        ov_clear(&vorbis_);
        return false;
    }
    open_ = true;
    lengthSamples_ = total;
    decodedSamples_ = 0;
    historyStart_ = 0;
    return true;
}

void AudioStream::Close()
{
    if (open_)
        ov_clear(&vorbis_);
    open_ = false;
}

void AudioStream::Rewind()
{
    ov_pcm_seek(&vorbis_, 0);
    decodedSamples_ = 0;
    historyStart_ = 0;
}

void AudioStream::Remember(const int16_t* pcm, int samples)
{
    for (int i = 0; i < samples; ++i) {
        int64_t slot = (decodedSamples_ + i) % kHistorySamples;
        history_[slot * 2] = pcm[i * 2];
        history_[slot * 2 + 1] = pcm[i * 2 + 1];
    }
    decodedSamples_ += samples;
    // From 0, 40000 samples decoded leave 7232 as the oldest; the max keeps a start set by a later
    // seek until the ring has filled past it.
    historyStart_ = std::max(historyStart_, decodedSamples_ - kHistorySamples);
}

int AudioStream::Decode(int16_t* out, int samples)
{
    int produced = 0;
    while (produced < samples) {
        int16_t scratch[kScratchSamples * kChannels];
        int want = samples - produced;
        int16_t* dst = out != nullptr ? out + produced * kChannels : scratch;
        if (out == nullptr)
            want = std::min(want, kScratchSamples);
        int section = 0;
        long bytes = ov_read(&vorbis_, reinterpret_cast<char*>(dst), want * kBytesPerSample, 0, 2, 1, &section);
        // A hole is a gap in the data, not the end, so decoding goes on after it.
        if (bytes == OV_HOLE)
            continue;
        if (bytes <= 0)
            break;
        int got = static_cast<int>(bytes / kBytesPerSample);
        Remember(dst, got);
        produced += got;
    }
    return produced;
}

void AudioStream::DecodeRange(int64_t from, int64_t to)
{
    from = std::max<int64_t>(from, 0);
    to = std::min(to, lengthSamples_);
    bool behind = from < historyStart_;
    // A gap of up to half the history is decoded through rather than sought over, which keeps the
    // older samples.
    bool farAhead = from > decodedSamples_ + kHistorySamples / 2;
    if (behind || farAhead) {
        if (ov_pcm_seek(&vorbis_, from) != 0)
            return;
        decodedSamples_ = from;
        // Slots written before the seek belong to other positions, so the history restarts empty
        // here.
        historyStart_ = from;
    }
    while (decodedSamples_ < to) {
        if (Decode(nullptr, static_cast<int>(std::min<int64_t>(to - decodedSamples_, kScratchSamples))) == 0)
            break;
    }
}

DWORD AudioStream::PeakLevel(int64_t end) const
{
    // Taken from the `end` asked for, before it is clamped: an end 100 samples past the decoded
    // ones shortens the window by 100, and an empty window gives 0.
    int64_t from = std::max(end - kLevelWindowSamples, historyStart_);
    end = std::min(end, decodedSamples_);
    int left = 0;
    int right = 0;
    for (int64_t f = from; f < end; ++f) {
        int64_t slot = f % kHistorySamples;
        left = std::max(left, Magnitude(history_[slot * 2]));
        right = std::max(right, Magnitude(history_[slot * 2 + 1]));
    }
    return static_cast<DWORD>(left) | (static_cast<DWORD>(right) << 16);
}
