/*
 * Converts sink latencies into samples and estimates the position between reports. OnReport turns
 * a playing report into a moment of origin, and Estimate extrapolates from the chosen one. Nothing
 * here locks, so callers must serialize use of a ReportedPosition.
 */
#include "platform/audio/stream_timing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr double kUsPerSecond = 1e6;

double UsToSamples(uint64_t us, int rate)
{
    return static_cast<double>(us) * rate / kUsPerSecond;
}

double SecondsOf(AudioClock::time_point t)
{
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// The second largest of `values` (the only one, when there is one).
double SecondLatest(const std::deque<double>& values)
{
    std::vector<double> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    // Needs at least one value; OnReport pushes before it calls.
    return sorted[sorted.size() >= 2 ? sorted.size() - 2 : 0];
}

}  // namespace

double ReportedSample(int64_t streamBaseSamples, int64_t readSamples, uint64_t sinkLatencyUs, int rate)
{
    const double played = static_cast<double>(readSamples) - UsToSamples(sinkLatencyUs, rate);
    // With 1000 samples read and 50000 µs latency at 44100 Hz, played is -1205, so the base is
    // returned.
    return static_cast<double>(streamBaseSamples) + std::max(0.0, played);
}

int64_t ResumedStreamStart(double awaySamples, uint64_t sinkLatencyUs, int rate)
{
    return std::llround(awaySamples + UsToSamples(sinkLatencyUs, rate));
}

void ReportedPosition::OnReport(AudioClock::time_point at, double sample, bool playing)
{
    known_ = true;
    playing_ = playing;
    lastSample_ = sample;
    if (!playing) {
        // Origins from before a stop are too early and would put the resumed estimate ahead.
        origins_.clear();
        return;
    }
    // Sample 22050 at 10.0 s and 44100 Hz gives origin 9.5; at 10.25 s Estimate yields 33075.
    origins_.push_back(SecondsOf(at) - sample / rate_);
    while (origins_.size() > kWindowReports)
        origins_.pop_front();
    origin_ = SecondLatest(origins_);
}

void ReportedPosition::Forget()
{
    // origin_ and lastSample_ go stale but stay unread until OnReport sets known_.
    known_ = playing_ = false;
    origins_.clear();
}

bool ReportedPosition::Estimate(AudioClock::time_point now, bool running, double* sample) const
{
    if (!known_)
        return false;
    *sample = running && playing_ ? (SecondsOf(now) - origin_) * rate_ : lastSample_;
    return true;
}
