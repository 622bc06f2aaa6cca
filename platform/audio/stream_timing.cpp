/*
 * Time becomes samples in double, keeping fractions until ResumedStreamStart rounds to the nearest
 * whole sample: 20000 us at 48000 Hz adds 960.
 */
#include "platform/audio/stream_timing.h"

#include <cmath>

namespace {

constexpr double kUsPerSecond = 1e6;

double UsToSamples(uint64_t us, int rate)
{
    return static_cast<double>(us) * rate / kUsPerSecond;
}

}  // namespace

double StreamSample(int64_t streamBaseSamples, uint64_t streamTimeUs, int rate)
{
    return static_cast<double>(streamBaseSamples) + UsToSamples(streamTimeUs, rate);
}

int64_t ResumedStreamStart(double awaySamples, uint64_t sinkLatencyUs, int rate)
{
    return std::llround(awaySamples + UsToSamples(sinkLatencyUs, rate));
}
