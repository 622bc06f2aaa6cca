// Child processes for the live tests and the benchmarks: started with chosen
// environment entries and their output in files, waited for with a limit,
// measured, and stopped by their process id.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using HarnessClock = std::chrono::steady_clock;

struct ProcessSpec {
    std::vector<std::string> argv;
    std::vector<std::string> env = {};    // NAME=VALUE entries set in the child's environment
    std::vector<std::string> unset = {};  // names removed from it
    std::string stdoutPath = {};          // empty: the null device
    std::string stderrPath = {};          // empty: the null device; the same path as stdoutPath: one file for both
    std::string folder = {};              // its working folder; empty: this process's
    bool ownGroup = false;                // leads a process group of its own, as a shell's job does
    bool stderrClosed = false;            // starts with standard error closed
    long long fileSizeLimit = -1;         // bytes a file may take (writes past it fail with EFBIG); -1: no limit
};

// How a process ended.
struct ProcessEnd {
    int status = -1;          // exit status; 128 + signal when killed by one; -1 while it runs
    int signal = 0;           // the signal that killed it; 0 when it exited (or runs)
    double cpuSeconds = 0;    // user + system, its own and its waited-for children's
    long peakResidentKb = 0;
    HarnessClock::time_point at{};  // when the harness saw it end
};

// Starts the process and leaves it running; -1 when no process could be made.
// It starts with the default action for every signal and none blocked,
// whatever this process ignores or blocks. A program that cannot be executed
// ends at once with status 127 (126 when its folder cannot be entered).
pid_t Spawn(const ProcessSpec& spec);
// Waits up to `limit` for the process to end; its exit status (as
// ProcessEnd::status), or -1 if it still runs. `end`, when given, receives the rest.
int WaitFor(pid_t pid, std::chrono::milliseconds limit, ProcessEnd* end = nullptr);
// Ends the process: `signal`, then SIGKILL when it has not ended `grace` later.
ProcessEnd Stop(pid_t pid, int signal, std::chrono::milliseconds grace);

// "exit status N" or "killed by <signal's description>".
std::string Describe(const ProcessEnd& end);

// A program run to its end: how it ended and what it wrote.
struct CompletedRun {
    ProcessEnd end;
    std::string out;  // standard output
    std::string err;  // standard error
};
// Runs the program to its end with its output and error in files read back;
// stopped with SIGKILL when it runs past `limit` (end.signal says so).
CompletedRun RunToEnd(ProcessSpec spec, std::chrono::milliseconds limit);

// Runs `body` in a forked copy of this process, which exits with status 0 when
// `body` returns, and waits up to `limit` for it (then SIGKILL). For code that
// must end its process (a signal handler that exits) without ending the
// test. The copy has only the calling thread.
ProcessEnd RunForked(const std::function<void()>& body, std::chrono::milliseconds limit);

std::string ReadFile(const std::string& path);
