// The show's clock: the audio stand-in's position of the playing track, read
// every millisecond for 10 s through each output (the silent sink; the show's
// libpulse output and SDL's device, each on a PulseAudio and on a PipeWire
// server of our own on a null sink), against the wall clock. The window starts when the position first moves (the
// track is heard); the time until then is reported on its own. Besides the
// deviation from the wall clock itself, the rate at which the position runs
// (fitted over the window) and the deviation from that fitted line are
// reported: the first belongs to the output device, the second to the
// stand-in's interpolation between the device's callbacks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "media/resources.h"
#include "platform/audio/bass.h"
#include "support/sound_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultOutput = 1;              // BASS device number of the default output
constexpr DWORD kTrackRate = 44100;            // Hz
constexpr auto kReadPeriod = std::chrono::milliseconds(1);
constexpr auto kWindow = std::chrono::seconds(10);
constexpr auto kStartLimit = std::chrono::seconds(5);
constexpr double kMsPerSecond = 1000.0;

// An output, and the server it plays to.
struct ClockOutput {
    const char* name;
    bool server;
    SoundServerKind kind;
    const char* vornakAudio;   // VORNAK_AUDIO
    const char* sdlDriver;     // SDL_AUDIODRIVER, or null
};
constexpr ClockOutput kOutputs[] = {
    {"silent", false, SoundServerKind::kPulseAudio, "silent", nullptr},
    {"pulse-pulseaudio", true, SoundServerKind::kPulseAudio, "pulse", nullptr},
    {"pulse-pipewire", true, SoundServerKind::kPipeWire, "pulse", nullptr},
    {"sdl-pulseaudio", true, SoundServerKind::kPulseAudio, "sdl", "pulseaudio"},
    {"sdl-pipewire", true, SoundServerKind::kPipeWire, "sdl", "pipewire"},
};

// The environment of one output for the benchmark's process, set back after.
class OutputEnvironment {
public:
    explicit OutputEnvironment(const ClockOutput& output, const SoundServer* server)
    {
        Set("VORNAK_AUDIO", output.vornakAudio);
        Set("SDL_AUDIODRIVER", output.sdlDriver != nullptr ? output.sdlDriver : "dummy");
        if (server == nullptr)
            return;
        for (const std::string& entry : server->ClientEnv()) {
            const size_t equals = entry.find('=');
            Set(entry.substr(0, equals), entry.substr(equals + 1));
        }
    }
    ~OutputEnvironment()
    {
        for (const auto& [name, value] : saved_) {
            if (value.has_value())
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    void Set(const std::string& name, const std::string& value)
    {
        const char* old = std::getenv(name.c_str());
        saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
        setenv(name.c_str(), value.c_str(), 1);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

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
    double rate = 0;                // position seconds per wall second, fitted
    double fitDeviationMs = 0;      // standard deviation from the fitted line
};

// Least-squares line position = rate * wall + offset; the deviation from it.
void FitLine(const std::vector<Reading>& readings, ClockFigures& f)
{
    double n = static_cast<double>(readings.size());
    double sw = 0, sp = 0, sww = 0, swp = 0;
    for (const Reading& r : readings) {
        sw += r.wall;
        sp += r.position;
        sww += r.wall * r.wall;
        swp += r.wall * r.position;
    }
    double denominator = n * sww - sw * sw;
    f.rate = denominator != 0 ? (n * swp - sw * sp) / denominator : 0;
    double offset = (sp - f.rate * sw) / n;
    double squares = 0;
    for (const Reading& r : readings) {
        double residual = r.position - (f.rate * r.wall + offset);
        squares += residual * residual;
    }
    f.fitDeviationMs = std::sqrt(squares / n) * kMsPerSecond;
}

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
    FitLine(readings, f);
    return f;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One window of readings from the start of a freshly played track.
std::vector<Reading> ReadClock(HSTREAM stream, double& startMs)
{
    auto played = Clock::now();
    while (PositionSeconds(stream) <= 0 && Clock::now() - played < kStartLimit)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    auto start = Clock::now();
    startMs = Seconds(start - played) * kMsPerSecond;
    std::vector<Reading> readings;
    for (auto next = start; next - start < kWindow; next += kReadPeriod) {
        std::this_thread::sleep_until(next);
        double position = PositionSeconds(stream);
        readings.push_back({Seconds(Clock::now() - start), position});
    }
    return readings;
}

void BM_AudioClock(benchmark::State& state)
{
    const ClockOutput& output = kOutputs[state.range(0)];
    state.SetLabel(output.name);
    std::unique_ptr<SoundServer> server;
    if (output.server) {
        server = std::make_unique<SoundServer>(output.kind);
        if (!server->Start()) {
            state.SkipWithError(("no sound server: " + server->Error()).c_str());
            return;
        }
    }
    OutputEnvironment environment(output, server.get());
    std::vector<double> startMs, steps, excess, deviation, rate, fitDeviation;
    int backwards = 0;
    for (auto _ : state) {
        BASS_Init(kDefaultOutput, kTrackRate, 0, nullptr, nullptr);
        BASS_Start();
        HSTREAM stream = PlayMusicResource("IDR_MUSIC", false);
        if (stream == 0) {
            BASS_Free();
            state.SkipWithError("the track did not open");
            break;
        }
        double start = 0;
        std::vector<Reading> readings = ReadClock(stream, start);
        BASS_Free();
        ClockFigures f = Analyse(readings);
        state.SetIterationTime(readings.empty() ? 0 : readings.back().wall);
        startMs.push_back(start);
        backwards += f.backwards;
        steps.push_back(f.largestStepMs);
        excess.push_back(f.largestExcessMs);
        deviation.push_back(f.deviationMs);
        rate.push_back(f.rate);
        fitDeviation.push_back(f.fitDeviationMs);
    }
    state.counters["start_ms"] = Median(startMs);
    state.counters["backwards"] = backwards;
    state.counters["max_step_ms"] = Median(steps);
    state.counters["max_excess_ms"] = Median(excess);
    state.counters["sd_ms"] = Median(deviation);
    state.counters["rate"] = Median(rate);
    state.counters["fit_sd_ms"] = Median(fitDeviation);
}
BENCHMARK(BM_AudioClock)->DenseRange(0, std::size(kOutputs) - 1)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
