// The progress bar on standard error: frames done, percentage, frames per
// second and time left. It appears only once a run has lasted a second, and
// redraws in place on a terminal (elsewhere it writes a line now and then).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class Progress {
public:
    // `total` frames to run; nothing is shown when `quiet`.
    Progress(int64_t total, bool quiet, FILE* out = stderr);
    // `done` frames of the total are finished.
    void Update(int64_t done);
    // Ends the bar's line if one was shown.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;
    void Show(int64_t done, double seconds);

    int64_t total_;
    bool quiet_;
    FILE* out_;
    bool terminal_;
    bool shown_ = false;
    Clock::time_point start_;
    double lastShown_ = 0;  // seconds since start
    int64_t lastDone_ = 0;
};

// One state of the bar, without the leading carriage return, e.g.
// "[#####...............]  1200/15780 frames   7.6%  410 fps  0:35 left".
std::string ProgressLine(int64_t done, int64_t total, double seconds);
