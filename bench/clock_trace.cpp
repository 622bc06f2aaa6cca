// Linked into the show for `vornak-measure sync` (vornak-clock-trace): every
// position the show reads for its picture is written, with the moment of the
// read, to the file VORNAK_BENCH_CLOCK names, as "monotonic-ms music-seconds"
// lines; the measurement finds there how far the show's clock strayed from
// the wall clock between two reads. The link wraps the show's call
// (--wrap), which is passed on unchanged.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/audio/audio_format.h"
#include "platform/audio/bass.h"

// The show's own BASS_ChannelGetPosition, by its linker name.
extern "C" QWORD __real__Z23BASS_ChannelGetPositionj(DWORD handle);

namespace {

constexpr size_t kBufferBytes = 1 << 16;

class Trace {
public:
    Trace()
    {
        const char* path = std::getenv("VORNAK_BENCH_CLOCK");
        if (path != nullptr)
            out_ = std::fopen(path, "w");
        if (out_ != nullptr)
            std::setvbuf(out_, nullptr, _IOFBF, kBufferBytes);
    }
    ~Trace()
    {
        if (out_ != nullptr)
            std::fclose(out_);
    }

    void Note(QWORD position)
    {
        if (out_ == nullptr || position == ~QWORD(0))
            return;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double ms = static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
        std::fprintf(out_, "%.3f %.6f\n", ms, static_cast<double>(position / kBytesPerSample) / kSampleRate);
    }

private:
    FILE* out_ = nullptr;
};

Trace trace;

}  // namespace

extern "C" QWORD __wrap__Z23BASS_ChannelGetPositionj(DWORD handle)
{
    const QWORD position = __real__Z23BASS_ChannelGetPositionj(handle);
    trace.Note(position);
    return position;
}
