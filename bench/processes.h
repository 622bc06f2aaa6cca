// Running a program as a child process and measuring it: wall time from the
// start to its end, processor time (user + system, of it and of the children it
// waited for) and peak resident memory.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

struct ProcessRun {
    bool started = false;
    int status = -1;            // exit status; 128 + signal when killed by one
    double wallSeconds = 0;
    double cpuSeconds = 0;      // user + system
    long peakResidentKb = 0;
};

struct ProcessSpec {
    std::vector<std::string> argv;
    std::vector<std::string> env;  // NAME=VALUE entries added to this process's environment
    std::string outputPath;        // standard output and error; /dev/null when empty
};

// Runs to the end (killed after `limit`).
ProcessRun RunToEnd(const ProcessSpec& spec, std::chrono::seconds limit);
// Runs for `duration`, then sends SIGTERM (SIGKILL if it has not ended 10 s later).
ProcessRun RunFor(const ProcessSpec& spec, std::chrono::milliseconds duration);
// Runs all at the same time for `duration`, then ends each as RunFor does.
std::vector<ProcessRun> RunTogetherFor(const std::vector<ProcessSpec>& specs, std::chrono::milliseconds duration);

// Starts the process and leaves it running; -1 when it cannot be started.
pid_t Start(const ProcessSpec& spec);
// Waits up to `limit` for a process that Start started at `started`; killed
// (SIGKILL) when it has not ended by then.
ProcessRun WaitForEnd(pid_t pid, std::chrono::steady_clock::time_point started, std::chrono::milliseconds limit);

// The size of a file in bytes; -1 when it cannot be read.
long long FileSize(const std::string& path);
