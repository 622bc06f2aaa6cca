// Child processes for the live tests and the benchmarks: started with chosen
// environment entries and their output in files, waited for with a limit,
// measured, and stopped by their process id.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

using HarnessClock = std::chrono::steady_clock;

struct ProcessSpec {
    std::vector<std::string> argv;
    std::vector<std::string> env = {};    // NAME=VALUE entries set in the child's environment
    std::vector<std::string> unset = {};  // names removed from it
    std::string stdoutPath = {};          // empty: the null device
    std::string stderrPath = {};          // empty: the null device; the same path as stdoutPath: one file for both
};

// How a process ended.
struct ProcessEnd {
    int status = -1;          // exit status; 128 + signal when killed by one; -1 while it runs
    double cpuSeconds = 0;    // user + system, its own and its waited-for children's
    long peakResidentKb = 0;
    HarnessClock::time_point at{};  // when the harness saw it end
};

// Starts the process and leaves it running; -1 when no process could be made.
// A program that cannot be executed ends at once with status 127.
pid_t Spawn(const ProcessSpec& spec);
// Waits up to `limit` for the process to end; its exit status (as
// ProcessEnd::status), or -1 if it still runs. `end`, when given, receives the rest.
int WaitFor(pid_t pid, std::chrono::milliseconds limit, ProcessEnd* end = nullptr);
// Ends the process: `signal`, then SIGKILL when it has not ended `grace` later.
ProcessEnd Stop(pid_t pid, int signal, std::chrono::milliseconds grace);

std::string ReadFile(const std::string& path);
