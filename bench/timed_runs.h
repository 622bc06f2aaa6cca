// Runs of a child process as the measurements time them: wall time from the
// start to its end, processor time (user + system, of it and of the children
// it waited for) and peak resident memory. Built on the harness's processes.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "harness/process.h"

struct ProcessRun {
    bool started = false;
    int status = -1;            // exit status; 128 + signal when killed by one
    double wallSeconds = 0;
    double cpuSeconds = 0;      // user + system
    long peakResidentKb = 0;
};

// Runs to the end (killed after `limit`).
ProcessRun RunToEnd(const ProcessSpec& spec, std::chrono::seconds limit);
// Runs for `duration`, then sends SIGTERM (SIGKILL if it has not ended 10 s later).
ProcessRun RunFor(const ProcessSpec& spec, std::chrono::milliseconds duration);
// Runs all at the same time for `duration`, then ends each as RunFor does.
std::vector<ProcessRun> RunTogetherFor(const std::vector<ProcessSpec>& specs, std::chrono::milliseconds duration);

// The size of a file in bytes; -1 when it cannot be read.
long long FileSize(const std::string& path);
