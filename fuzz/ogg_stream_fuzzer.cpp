// Ogg bytes through the audio stand-in as the show uses it: a stream created
// straight from the bytes, played, and its position, seconds and level read at
// music times forward, back, and past the end, on the manual clock (no device).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/audio/bass.h"
#include "platform/audio/manual_clock.h"

namespace {

constexpr DWORD kSampleRate = 44100;       // Hz
constexpr DWORD kFullScale = 32768;        // peak level of one channel
constexpr QWORD kBytesPerSecond = 44100 * 4;  // 16-bit stereo
// Music times read in turn, seconds: the start, small steps, a seek far ahead,
// one back, and a time past the end of any input.
constexpr double kReadTimes[] = {0.0, 0.02, 0.5, 0.52, 3.0, 40.0, 0.1, 1e5, 2.0};

void ReadLikeTheShow(HSTREAM stream)
{
    for (double seconds : kReadTimes) {
        AudioSetManualPosition(seconds);
        QWORD position = BASS_ChannelGetPosition(stream);
        double heard = BASS_ChannelBytes2Seconds(stream, position);
        DWORD level = BASS_ChannelGetLevel(stream);
        if (position == ~QWORD(0))
            break;  // freed by itself at the end of the track
        Require(position % 4 == 0, "a position on a whole stereo frame");
        Require(position <= static_cast<QWORD>(seconds * kBytesPerSecond) + 4, "no position beyond the clock");
        Require(heard >= 0 && heard <= seconds + 1e-3, "seconds that follow the clock");
        if (level != ~DWORD(0)) {
            Require((level & 0xFFFF) <= kFullScale, "left peak on the 0..32768 scale");
            Require((level >> 16) <= kFullScale, "right peak on the 0..32768 scale");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    AudioUseManualClock(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BASS_Init(1, kSampleRate, 0, nullptr, nullptr);
    BASS_Start();
    AudioSetManualPosition(0);
    HSTREAM stream = BASS_StreamCreateFile(TRUE, data, 0, static_cast<DWORD>(size), BASS_STREAM_AUTOFREE);
    if (stream != 0) {
        BASS_ChannelPlay(stream, FALSE);
        ReadLikeTheShow(stream);
    } else {
        Require(BASS_ChannelGetPosition(0) == ~QWORD(0), "handle 0 is never a stream");
        Require(BASS_ChannelGetLevel(0) == ~DWORD(0), "handle 0 has no level");
    }
    BASS_Free();
    return 0;
}
