// The arithmetic between a sound server's timing reports of a stream and the
// output's samples, kept apart from the server's library so that it can be
// checked on its own.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/audio/output.h"

// The output sample at the speaker when a server reports that the stream
// whose first sample is output sample `streamBaseSamples` has had
// `readSamples` taken by its sink, which holds `sinkLatencyUs` microseconds of
// sound in front of the speaker. Never before the stream's first sample.
double ReportedSample(int64_t streamBaseSamples, int64_t readSamples, uint64_t sinkLatencyUs, int rate);

// The output sample a new stream (after the server came back) starts with,
// when its first block is written while the position running on without the
// server is at `awaySamples`. Its first block fills the server's prebuffer,
// however deep the buffer is, so its sound starts at once and is heard after
// the sink's latency (`sinkLatencyUs`, microseconds): the start is where the
// position will be then.
int64_t ResumedStreamStart(double awaySamples, uint64_t sinkLatencyUs, int rate);

// The sample at the speaker between a server's timing reports. A server that
// runs in periods (PipeWire's layer) takes a whole period of the stream at
// the period's start and reports that much taken until the next, though it
// plays through it: a report is ahead of the sound by up to a period, by the
// time since the period began. Each report gives the moment sample 0 would
// have been heard had the sound run at the nominal rate; the latest of these
// moments comes from the report taken just before a period's end, which is
// the true one. The estimate runs on from the second latest over the last
// kWindowReports (a report stamped late, after a missed period, is then left
// out; the median would be ahead by half a period). A real stop in the sound
// makes the moments later and is followed within two reports. A report that
// says the sound stands still (corked, suspended, run dry) holds the estimate
// at its sample until reports say it plays again.
class ReportedPosition {
public:
    static constexpr size_t kWindowReports = 8;

    explicit ReportedPosition(int rate) : rate_(rate) {}

    // `sample` was at the speaker at `at`.
    void OnReport(AudioClock::time_point at, double sample, bool playing);
    // A new stream: the reports so far say nothing of it.
    void Forget();
    // False before the first report. While the sound is known to stand still
    // (`running` false), the last report's sample.
    bool Estimate(AudioClock::time_point now, bool running, double* sample) const;

private:
    int rate_;
    bool known_ = false;
    bool playing_ = false;
    double lastSample_ = 0;
    std::deque<double> origins_;   // per report: the steady clock's seconds at which sample 0 was heard
    double origin_ = 0;            // the one the estimate runs on from
};
