// The show's clock: the audio stand-in's position of the playing track, read
// every millisecond for 10 s on SDL's dummy audio driver, against the wall
// clock. The window starts when the position first moves (the track is
// heard); the time until then is reported on its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "media/resources.h"
#include "platform/bass.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultOutput = 1;              // BASS device number of the default output
constexpr DWORD kTrackRate = 44100;            // Hz
constexpr auto kReadPeriod = std::chrono::milliseconds(1);
constexpr auto kWindow = std::chrono::seconds(10);
constexpr auto kStartLimit = std::chrono::seconds(5);
constexpr double kMsPerSecond = 1000.0;

double PositionSeconds(HSTREAM stream)
{
    return BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetPosition(stream));
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

struct Reading {
    double wall;      // seconds since the window started
    double position;  // seconds of track
};

struct ClockFigures {
    int backwards = 0;
    double largestStepMs = 0;       // largest rise of the position between two reads
    double largestExcessMs = 0;     // largest |position step - wall step|
    double deviationMs = 0;         // standard deviation of position - wall clock
};

ClockFigures Analyse(const std::vector<Reading>& readings)
{
    ClockFigures f;
    double sum = 0, sumSquares = 0;
    for (size_t i = 0; i < readings.size(); ++i) {
        double offset = readings[i].position - readings[i].wall;
        sum += offset;
        sumSquares += offset * offset;
        if (i == 0)
            continue;
        double step = readings[i].position - readings[i - 1].position;
        double wallStep = readings[i].wall - readings[i - 1].wall;
        if (step < 0)
            ++f.backwards;
        f.largestStepMs = std::max(f.largestStepMs, step * kMsPerSecond);
        f.largestExcessMs = std::max(f.largestExcessMs, std::abs(step - wallStep) * kMsPerSecond);
    }
    double n = static_cast<double>(readings.size());
    double mean = sum / n;
    f.deviationMs = std::sqrt(std::max(0.0, sumSquares / n - mean * mean)) * kMsPerSecond;
    return f;
}

void BM_AudioClock(benchmark::State& state)
{
    BASS_Init(kDefaultOutput, kTrackRate, 0, nullptr, nullptr);
    BASS_Start();
    HSTREAM stream = PlayMusicResource("IDR_MUSIC", false);
    if (stream == 0) {
        BASS_Free();
        return state.SkipWithError("the track did not open");
    }
    for (auto _ : state) {
        auto played = Clock::now();
        while (PositionSeconds(stream) <= 0 && Clock::now() - played < kStartLimit)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        auto start = Clock::now();
        std::vector<Reading> readings;
        for (auto next = start; next - start < kWindow; next += kReadPeriod) {
            std::this_thread::sleep_until(next);
            double position = PositionSeconds(stream);
            readings.push_back({Seconds(Clock::now() - start), position});
        }
        ClockFigures f = Analyse(readings);
        state.SetIterationTime(Seconds(Clock::now() - start));
        state.counters["start_ms"] = Seconds(start - played) * kMsPerSecond;
        state.counters["reads"] = static_cast<double>(readings.size());
        state.counters["backwards"] = f.backwards;
        state.counters["max_step_ms"] = f.largestStepMs;
        state.counters["max_excess_ms"] = f.largestExcessMs;
        state.counters["sd_ms"] = f.deviationMs;
    }
    BASS_Free();
}
BENCHMARK(BM_AudioClock)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
