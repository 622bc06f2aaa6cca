// Every picture an X server is given, as its DAMAGE extension reports the
// drawing on the root window, from a connection and a thread of its own: when
// each report arrived, and when the screen, read back after each burst of
// reports, differed from the reading before (milliseconds of the monotonic
// clock). A program that draws the same picture again is reported but does
// not change the screen: the gaps between changes are how long the picture
// stood still.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DamageWatch {
public:
    ~DamageWatch() { Stop(); }

    // Watches `display` (":N"); false when it cannot be opened or has no
    // DAMAGE or MIT-SHM extension.
    bool Start(const std::string& display);
    void Stop();
    // The reports' times so far, in order.
    std::vector<double> ReportsMs() const;
    // The times the screen was seen changed, in order.
    std::vector<double> ChangesMs() const;

private:
    void Run(void* display);

    std::thread thread_;
    std::atomic<bool> running_{false};
    mutable std::mutex lock_;
    std::vector<double> reportsMs_;
    std::vector<double> changesMs_;
};

// The longest time between two of `timesMs` in [fromMs, toMs], the stretches
// from `fromMs` to the first and from the last to `toMs` included; the whole
// span where there is none.
double LongestStillMs(const std::vector<double>& timesMs, double fromMs, double toMs);
// The first of `timesMs` at or after `fromMs`; 0 where there is none.
double FirstReportMs(const std::vector<double>& timesMs, double fromMs);
