/*
 * Times child processes: the clock is read before the spawn, and the end time and usage come from
 * the harness. Single runs share one wait-then-stop path and differ in the signal. Group runs
 * share one start and are stopped in turn.
 */
#include "timed_runs.h"

#include <signal.h>
#include <sys/stat.h>

#include <thread>

namespace {

constexpr auto kTermGrace = std::chrono::milliseconds(10000);

ProcessRun Timed(pid_t pid, HarnessClock::time_point started, const ProcessEnd& end)
{
    ProcessRun run;
    run.started = pid > 0;
    run.status = end.status;
    run.wallSeconds = std::chrono::duration<double>(end.at - started).count();
    run.cpuSeconds = end.cpuSeconds;
    run.peakResidentKb = end.peakResidentKb;
    return run;
}

// Waits up to `limit`, then ends the process with `signal` (SIGKILL after the grace).
ProcessRun Finish(pid_t pid, HarnessClock::time_point started, std::chrono::milliseconds limit, int signal)
{
    ProcessEnd end;
    if (WaitFor(pid, limit, &end) < 0)
        end = Stop(pid, signal, kTermGrace);
    return Timed(pid, started, end);
}

}  // namespace

ProcessRun RunToEnd(const ProcessSpec& spec, std::chrono::seconds limit)
{
    const auto started = HarnessClock::now();
    return Finish(Spawn(spec), started, limit, SIGKILL);
}

ProcessRun RunFor(const ProcessSpec& spec, std::chrono::milliseconds duration)
{
    const auto started = HarnessClock::now();
    return Finish(Spawn(spec), started, duration, SIGTERM);
}

std::vector<ProcessRun> RunTogetherFor(const std::vector<ProcessSpec>& specs, std::chrono::milliseconds duration)
{
    const auto started = HarnessClock::now();
    std::vector<pid_t> pids;
    for (const ProcessSpec& spec : specs)
        pids.push_back(Spawn(spec));
    // The deadline counts from before the first spawn, so time spent spawning comes out of
    // `duration` instead of adding to it.
    std::this_thread::sleep_until(started + duration);
    std::vector<ProcessRun> runs;
    // Stopping goes one at a time: a process slow to end lets the later ones run on, and their
    // longer wall times show it.
    for (pid_t pid : pids)
        runs.push_back(Timed(pid, started, Stop(pid, SIGTERM, kTermGrace)));
    return runs;
}

long long FileSize(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return -1;
    return static_cast<long long>(info.st_size);
}
